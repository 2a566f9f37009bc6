// Inside the collect module: the stream of the file and the building blocks
// of the writer and the reader, shared by writer.cpp, reader.cpp and
// lexer.cpp (and by the module's tests). Nothing outside collect/ uses them.
#ifndef CORVANE_COLLECT_COLLECT_INTERNAL_H
#define CORVANE_COLLECT_COLLECT_INTERNAL_H

#include <cstdint>
#include <cstdio>

#include "areas/areas.h"
#include "avltree/avltree.h"

// The stream of the collect file while it is being written or read; null
// otherwise. The lexer (collect/lexer.h) reads from it.
extern std::FILE* collect;

// Opens "collect" for reading without waiting: a FIFO or a device of that
// name is never opened for good. Null, with notRegular set when something
// that is not a regular file has the name, when it cannot be read.
std::FILE* OpenCollectForReading(bool& notRegular);

// Building blocks of the writer; each writes to `collect`.
void ListAreas(const area* currarea);
void LocAddrItem(void* itemptr);  // Label records
void ExtAddrItem(void* itemptr);
void LocDataItem(void* itemptr);  // Data records
void ExtDataItem(void* itemptr);
void ListIncludeFiles();

// Building blocks of the reader; each reads one section from `collect`.
void GetAreas(area** arealist);
atype GetAreaType(const char* ident);  // notfound when no kind has the name
void GetLabelRef(avlnode** avlptr, truefalse scope);
void GetDataRef(avlnode** avlptr, truefalse scope);
void CreateLabelRef(avlnode** avlptr, std::int32_t labeladdr, truefalse scope);
void CreateDataRef(avlnode** avlptr, std::int32_t labeladdr, truefalse scope);
void GetIncludeFiles();

#endif
