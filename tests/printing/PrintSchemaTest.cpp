#include <gtest/gtest.h>
#include "PrintingTestSupport.h"
#include "foundation/Exception.h"
#include "printing/PrintSchema.h"

namespace {

struct Loaded {
    explicit Loaded(const char* fixture)
    {
        IStream* stream = FixtureStream(fixture);
        schema = new PrintSchema(stream);
        stream->Release();
    }
    ~Loaded() { delete schema; }
    PrintSchema* schema;
};

DWORD LoadCode(const std::string& text)
{
    IStream* stream = TextStream(text);
    DWORD code = 0;
    try {
        PrintSchema schema(stream);
    } catch (const Exception& e) {
        code = e.code;
    }
    stream->Release();
    return code;
}

}

TEST(PrintSchema, OptionsSkipUnnamedElementsAndLaterDuplicateFeatures)
{
    Loaded ticket("ticket-a4.xml");
    wstringArray options = ticket.schema->GetOptions(PrintSchema::MakePath(L"psk:PageMediaSize"));
    // The unnamed option is skipped and the second PageMediaSize feature is never looked at.
    ASSERT_EQ(2, options.count());
    EXPECT_STREQ(L"psk:ISOA4", options.get(0).c_str());
    EXPECT_STREQ(L"psk:ISOA5", options.get(1).c_str());
}

TEST(PrintSchema, PropertiesTakeTheFirstDescendantValue)
{
    Loaded ticket("ticket-a4.xml");
    CollectionStringToString properties =
        ticket.schema->GetProperties(PrintSchema::MakePath(L"psk:PageMediaSize", L"psk:ISOA4"));
    // psk:NoValue has no value element and is left out.
    ASSERT_EQ(2, properties.count());
    EXPECT_STREQ(L"psk:MediaSizeWidth", properties.keyAt(0).c_str());
    EXPECT_STREQ(L"210000", properties.get(L"psk:MediaSizeWidth").c_str());
    // Nested one level deeper and followed by a second value: the first one counts, with its
    // whitespace kept for the number reader to trim.
    EXPECT_STREQ(L" 297000 ", properties.get(L"psk:MediaSizeHeight").c_str());
}

TEST(PrintSchema, NamesCompareWholeAndCaseSensitive)
{
    Loaded ticket("ticket-no-media.xml");
    EXPECT_EQ(0, ticket.schema->GetOptions(PrintSchema::MakePath(L"psk:PageMediaSize")).count());
    EXPECT_EQ(0, ticket.schema->GetOptions(PrintSchema::MakePath(L"PageMediaSize")).count());
    EXPECT_EQ(0, ticket.schema->GetProperties(PrintSchema::MakePath(L"psk:PageMediaSize", L"psk:ISOA4")).count());
    wstringArray orientation = ticket.schema->GetOptions(PrintSchema::MakePath(L"psk:PageOrientation"));
    ASSERT_EQ(1, orientation.count());
    EXPECT_STREQ(L"psk:Landscape", orientation.get(0).c_str());
}

TEST(PrintSchema, CapabilitiesImageableArea)
{
    Loaded capabilities("capabilities.xml");
    CollectionStringToString area =
        capabilities.schema->GetProperties(PrintSchema::MakePath(L"psk:PageImageableSize", L"psk:ImageableArea"));
    ASSERT_EQ(4, area.count());
    EXPECT_STREQ(L"4233", area.get(L"psk:OriginWidth").c_str());
    EXPECT_STREQ(L"288534", area.get(L"psk:ExtentHeight").c_str());
    // One step: the values of the imageable size's own properties, the area's first value too.
    CollectionStringToString size = capabilities.schema->GetProperties(PrintSchema::MakePath(L"psk:PageImageableSize"));
    EXPECT_STREQ(L"210000", size.get(L"psk:ImageableSizeWidth").c_str());
    EXPECT_STREQ(L"4233", size.get(L"psk:ImageableArea").c_str());
    // With an empty path the root's named children are read.
    wstringArray none;
    EXPECT_EQ(0, capabilities.schema->GetOptions(none).count());
}

TEST(PrintSchema, UnreadableDocumentsAreRejected)
{
    EXPECT_EQ(87u, LoadCode("<psf:PrintTicket><unclosed></psf:PrintTicket>"));
    EXPECT_EQ(87u, LoadCode(""));
    try {
        PrintSchema schema(nullptr);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(87u, e.code);
    }
}
