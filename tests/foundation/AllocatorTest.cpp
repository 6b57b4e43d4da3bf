/*
 * Pins down how the process allocator hands out, resizes and releases memory. Fresh blocks and the
 * bytes gained by growing read as zero, and a failed resize leaves the old block intact. The last
 * argument of allocate and reallocate picks how failure is reported: true gives null with the code
 * in GetLastError, false throws an Exception carrying the same code. memoryAllocator takes no such
 * argument and reports by null.
 */
#include <gtest/gtest.h>
#include <cstring>
#include "foundation/Allocator.h"
#include "foundation/Exception.h"
#include "foundation/wstring.h"

namespace {

// Made during static initialisation: the process allocator must already be usable.
wstring staticText(L"made before main");

// The range is half-open: the byte at to is not read, and an empty range counts as zero.
bool allZero(const void* block, size_t from, size_t to)
{
    const auto* bytes = static_cast<const unsigned char*>(block);
    for (size_t i = from; i < to; ++i) {
        if (bytes[i] != 0) {
            return false;
        }
    }
    return true;
}

// More than a 32-bit process can ever have.
const size_t impossibleSize = 0xFFFFFFF0u;

}  // namespace

TEST(Allocator, StaticStringsAreMadeBeforeMain)
{
    EXPECT_STREQ(staticText.c_str(), L"made before main");
}

TEST(Allocator, AllocateIsZeroFilled)
{
    void* block = processAllocator.allocate(256, false);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(allZero(block, 0, 256));
    processAllocator.free(block);
}

TEST(Allocator, ReallocateKeepsContentsAndZeroesWhatIsGained)
{
    auto* block = static_cast<unsigned char*>(processAllocator.allocate(16, false));
    std::memset(block, 0xAB, 16);
    block = static_cast<unsigned char*>(processAllocator.reallocate(block, 4096, false));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(block[i], 0xAB);
    }
    EXPECT_TRUE(allZero(block, 16, 4096));

    // Shrinking and growing again: what was cut off does not come back.
    block = static_cast<unsigned char*>(processAllocator.reallocate(block, 4, false));
    block = static_cast<unsigned char*>(processAllocator.reallocate(block, 64, false));
    // Index 3 is the last byte to survive the cut to 4. Bytes 4 to 15 held 0xAB earlier, so
    // growing has to clear them again.
    EXPECT_EQ(block[3], 0xAB);
    EXPECT_TRUE(allZero(block, 4, 64));
    processAllocator.free(block);
}

TEST(Allocator, FreeOfNullDoesNothing)
{
    processAllocator.free(nullptr);
    memoryAllocator.free(nullptr);
}

TEST(Allocator, FailureGivesNullWithError8OrThrows8)
{
    // Cleared first so that an 8 left by an earlier call cannot satisfy the check.
    SetLastError(0);
    EXPECT_EQ(processAllocator.allocate(impossibleSize, true), nullptr);
    EXPECT_EQ(GetLastError(), 8u);
    try {
        processAllocator.allocate(impossibleSize, false);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.code, 8u);
    }
    SetLastError(0);
    EXPECT_EQ(memoryAllocator.allocate(impossibleSize), nullptr);
    EXPECT_EQ(GetLastError(), 8u);
}

TEST(Allocator, FailedReallocateLeavesTheBlockValid)
{
    auto* block = static_cast<unsigned char*>(processAllocator.allocate(8, false));
    std::memset(block, 0x5A, 8);
    // The result is not stored in block, because a null would lose the only pointer to memory that
    // must still be freed.
    EXPECT_EQ(processAllocator.reallocate(block, impossibleSize, true), nullptr);
    EXPECT_EQ(GetLastError(), 8u);
    try {
        processAllocator.reallocate(block, impossibleSize, false);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.code, 8u);
    }
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(block[i], 0x5A);
    }
    processAllocator.free(block);
}

TEST(Allocator, ReallocateOfNullIsAnArgumentError)
{
    // Unlike C realloc, a null block is not taken as a request for a new one.
    EXPECT_EQ(processAllocator.reallocate(nullptr, 8, true), nullptr);
    EXPECT_EQ(GetLastError(), 87u);
    try {
        processAllocator.reallocate(nullptr, 8, false);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.code, 87u);
    }
}
