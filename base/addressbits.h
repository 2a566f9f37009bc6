// One bit for every Z80 address, read and scanned a word of 64 addresses at
// a time: the sets of addresses that the area index, the names, the source
// writer and the report keep.
#ifndef CORVANE_BASE_ADDRESSBITS_H
#define CORVANE_BASE_ADDRESSBITS_H

#include <cstdint>
#include <cstring>

class AddressBits {
 public:
  static constexpr int kWords = 0x10000 / 64;

  void reset() { std::memset(words_, 0, sizeof words_); }
  void set(std::uint16_t a) { words_[a >> 6] |= Bit(a); }
  void clear(std::uint16_t a) { words_[a >> 6] &= ~Bit(a); }
  bool test(std::uint16_t a) const { return words_[a >> 6] & Bit(a); }
  // The 64 addresses from w * 64 on, the lowest in bit 0.
  std::uint64_t word(int w) const { return words_[w]; }

  // The lowest address that is set, or -1.
  std::int32_t First() const {
    for (int w = 0; w < kWords; ++w)
      if (words_[w]) return w * 64 + __builtin_ctzll(words_[w]);
    return -1;
  }
  // The highest address set from the word of floor on up to addr, or -1.
  std::int32_t LastAtOrBefore(std::uint16_t addr, std::uint16_t floor = 0) const {
    int w = addr >> 6;
    std::uint64_t bits = words_[w] & (~std::uint64_t(0) >> (63 - (addr & 63)));
    while (!bits && w > floor >> 6) bits = words_[--w];
    return bits ? w * 64 + 63 - __builtin_clzll(bits) : -1;
  }

 private:
  static std::uint64_t Bit(std::uint16_t a) { return std::uint64_t(1) << (a & 63); }
  // Zero in an object of static storage without code that clears it.
  std::uint64_t words_[kWords] = {};
};

#endif
