// The byte string the whole program passes its text in.
#include "framework/String.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Passes the length along, since a string built from the pointer alone would end at the first NUL.
std::string Bytes(const CString& s) {
    return std::string(s.GetString(), s.GetLength());
}

TEST(CString, TrimsTheSixWhiteSpaceBytesOnly) {
    struct Case {
        const char* text;
        const char* left;
        const char* right;
        const char* both;
    } cases[] = {
        {" \t\n\v\f\rx y\r\f\v\n\t ", "x y\r\f\v\n\t ", " \t\n\v\f\rx y", "x y"},
        {"\xa0x\xa0", "\xa0x\xa0", "\xa0x\xa0", "\xa0x\xa0"}, // a no-break space is no white space
        {"   ", "", "", ""},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(CString(c.text).TrimLeft(), c.left);
        EXPECT_STREQ(CString(c.text).TrimRight(), c.right);
        EXPECT_STREQ(CString(c.text).Trim(), c.both);
    }
}

TEST(CString, ReplacesEveryOccurrenceOnce) {
    struct Case {
        const char* text;
        const char* from;
        const char* to;
        const char* result;
        int count;
    } cases[] = {
        {"a  b", " ", "%20", "a%20%20b", 2},
        {"aaa", "a", "aa", "aaaaaa", 3}, // the new text is not searched again
        {"abab", "ab", "", "", 2},
        {"abc", "x", "y", "abc", 0},
        {"abc", "", "y", "abc", 0},
    };
    for (const Case& c : cases) {
        CString text = c.text;
        // The count is checked first because this call also makes the change that the next line
        // compares. For "a  b" each of the two spaces becomes "%20", giving 2.
        EXPECT_EQ(text.Replace(c.from, c.to), c.count) << c.text;
        EXPECT_STREQ(text, c.result) << c.text;
    }
}

TEST(CString, FindAndSlicesStayInsideTheText) {
    const CString text = "keyword";
    EXPECT_EQ(text.Find("word"), 3);
    EXPECT_EQ(text.Find("word", 4), -1);
    // A start equal to the length, 7, is still valid and finds the empty string there; 8 lies past
    // the end and finds nothing.
    EXPECT_EQ(text.Find("", 7), 7);
    EXPECT_EQ(text.Find("k", 8), -1);
    EXPECT_EQ(text.Find("k", -1), -1);
    EXPECT_EQ(text.ReverseFind('o'), 4);
    EXPECT_STREQ(text.Mid(3), "word");
    EXPECT_STREQ(text.Mid(3, 100), "word");
    EXPECT_STREQ(text.Mid(7), "");
    // A negative start counts as 0 and leaves the count at 3, so the result is "key" and not just
    // "k".
    EXPECT_STREQ(text.Mid(-2, 3), "key");
    EXPECT_STREQ(text.Left(-1), "");
    EXPECT_STREQ(text.Right(4), "word");
    EXPECT_STREQ(text.Right(99), "keyword");
}

TEST(CString, HoldsNulBytesAndComparesAsUnsignedBytes) {
    const CString withNul("a\0b", 3);
    EXPECT_EQ(withNul.GetLength(), 3);
    EXPECT_EQ(Bytes(withNul + "c"), std::string("a\0bc", 4));
    // As unsigned bytes 'z' is 122 and \xe9 is 233; as signed char the latter would be -23 and
    // sort first.
    EXPECT_LT(CString("z").Compare("\xe9"), 0);
    EXPECT_LT(CString("ab").Compare("abc"), 0);
    // Text order, not numeric: '1' comes before '9'.
    EXPECT_TRUE(CString("10") < CString("9"));
}

TEST(CString, FormatsAndTakesBuffers) {
    CString text;
    text.Format("%u rows, %s", 201u, "seed");
    EXPECT_STREQ(text, "201 rows, seed");
    // 2.25 is exact in binary and so a true tie, which rounds to the even digit, 2.2; zeros then
    // fill it to five characters.
    text.AppendFormat(" %05.1f", 2.25);
    EXPECT_STREQ(text, "201 rows, seed 002.2");
    CString big;
    big.Format("%s", std::string(5000, 'x').c_str());
    EXPECT_EQ(big.GetLength(), 5000);

    CString buffer;
    // Room for 10 characters plus the ending NUL, hence the limit of 11.
    std::snprintf(buffer.GetBuffer(10), 11, "%s", "abc");
    // Called without a length, it takes the new one from the NUL that snprintf wrote, here 3.
    buffer.ReleaseBuffer();
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(buffer.GetLength(), 3);
}

} // namespace
