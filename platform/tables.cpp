// The platforms as data: one table each.
#include <iterator>

#include "platform/tables.h"

namespace {

// --- Cambridge Z88 ----------------------------------------------------------
// RST 20h and RST 18h are the operating-system and floating-point calls,
// which the decoder names itself.
const PlatformTable kZ88{Platform::z88, "z88", Syntax::z80asm, true, nullptr, 0, nullptr, 0, nullptr, 0, -1};

// --- Plain Z80 --------------------------------------------------------------
const PlatformTable kZ80{Platform::z80, "z80", Syntax::pasmo, false, nullptr, 0, nullptr, 0, nullptr, 0, -1};

// --- ZX Spectrum 48K --------------------------------------------------------
const PlatformTable kSpectrum{Platform::spectrum, "spectrum", Syntax::pasmo, false, nullptr, 0, nullptr, 0,
                              nullptr, 0, -1};

// --- MSX --------------------------------------------------------------------
const PlatformTable kMsx{Platform::msx, "msx", Syntax::pasmo, false, nullptr, 0, nullptr, 0, nullptr, 0, -1};

// --- CP/M 2.2 ---------------------------------------------------------------
const PlatformTable kCpm{Platform::cpm, "cpm", Syntax::pasmo, false, nullptr, 0, nullptr, 0, nullptr, 0, 0x0100};

}  // namespace

const PlatformTable* const kPlatformTables[5] = {&kZ88, &kZ80, &kSpectrum, &kMsx, &kCpm};
