// What the search page reads from its address: counts as people type them (good and bad), the
// view (sort, direction, page) and the switches, and the query strings of the links it makes,
// which carry all of it back.

#include "service/src/http/CountText.h"
#include "service/src/http/SearchPage.h"
#include "service/src/http/SearchQuery.h"

#include <gtest/gtest.h>

using namespace tarvelo;

namespace {

// ReadCountText returns true and sets the value when the text is a count; the third argument is
// the word its sentences use for the field.
TEST(CountText, ReadsDigitsWithOrWithoutThousandsSeparators) {
    // With separators, the first group has one to three digits and each later group exactly three,
    // with the same separator throughout. Eighteen digits are the most that is accepted, which
    // always fits in 64 bits; leading zeros do not count towards them, so the last text is simply
    // 12.
    const std::pair<const char*, std::int64_t> good[] = {
        {"0", 0},
        {"7", 7},
        {"10000", 10000},
        {"10,000", 10000},
        {"10 000", 10000},
        {"10.000", 10000},
        {"10'000", 10000},
        {"10\xC2\xA0"
         "000",
         10000}, // U+00A0
        {"10\xE2\x80\xAF"
         "000",
         10000}, // U+202F
        {"1,234,567", 1234567},
        {"999,999,999,999,999,999", 999999999999999999},
        {"000000000000000000000012", 12},
    };
    for (const auto& [typed, count] : good) {
        // Starts at -1, which no accepted text can give, so a call that returns true without
        // setting the value is noticed even for "0".
        std::int64_t value = -1;
        std::string why;
        EXPECT_TRUE(ReadCountText(typed, "minimum", value, why)) << typed << ": " << why;
        EXPECT_EQ(value, count) << typed;
    }
}

TEST(CountText, RefusesWhatIsNoCountWithASentence) {
    // Wrong grouping is refused rather than guessed at: "1,50" could be a decimal or a slip for
    // 150. A minus sign gets its own sentence, also with separators. The 19 digits would still fit
    // in 64 bits, but the limit goes by digits. "+5" is refused here, whereas in an address an
    // unescaped "+" has already become a blank.
    const std::pair<const char*, const char*> bad[] = {
        {"abc", "The minimum count \xE2\x80\x9C"
                "abc\xE2\x80\x9D is not a whole number"},
        {"1,5", "is not a whole number"},
        {"1,50", "is not a whole number"},
        {"1,5000", "is not a whole number"},
        {"1234,567", "is not a whole number"},
        {",100", "is not a whole number"},
        {"100,", "is not a whole number"},
        {"1,,000", "is not a whole number"},
        {"1,000.000", "is not a whole number"}, // two kinds of separator
        {"1, 000", "is not a whole number"},
        {"1.5e3", "is not a whole number"},
        {"+5", "is not a whole number"},
        {"\xEF\xBC\x95", "is not a whole number"}, // a full-width 5
        {"10\xC2"
         "000",
         "is not a whole number"}, // a broken no-break space
        {"-3", "is below zero"},
        {"-3,000", "is below zero"},
        {"1234567890123456789", "has more than 18 digits."},
        {"1,234,567,890,123,456,789", "has more than 18 digits."},
    };
    for (const auto& [typed, says] : bad) {
        // The 42 has to be there afterwards: a refused text leaves the caller's value as it was,
        // so a default set beforehand stays in force.
        std::int64_t value = 42;
        std::string why;
        EXPECT_FALSE(ReadCountText(typed, "minimum", value, why)) << typed;
        EXPECT_NE(why.find(says), std::string::npos) << typed << ": " << why;
        EXPECT_EQ(value, 42) << typed;
    }
}

TEST(SearchQuery, ReadsTheFormTheViewAndTheSwitches) {
    // A missing or empty count is the widest range, 0 to INT64_MAX, and an unusable one leaves
    // that default and sets countProblem. When the minimum is above the maximum, both numbers are
    // kept as read and only the problem tells of it; equal bounds are allowed.
    const struct {
        std::string query;
        std::int64_t min, max;
        ESearchSort sort;
        bool descending;
        std::size_t page;
        std::string problem; // the start of countProblem
    } cases[] = {
        {"q=a", 0, INT64_MAX, ESearchSort::Rank, false, 1, ""},
        {"q=a&min=10%2C000&max=20+000", 10000, 20000, ESearchSort::Rank, false, 1, ""},
        {"q=a&min=+150+&max=", 150, INT64_MAX, ESearchSort::Rank, false, 1, ""},
        {"q=a&sort=count&dir=desc&page=3", 0, INT64_MAX, ESearchSort::Count, true, 3, ""},
        {"q=a&sort=keyword&dir=asc", 0, INT64_MAX, ESearchSort::Keyword, false, 1, ""},
        {"q=a&sort=rank&dir=desc", 0, INT64_MAX, ESearchSort::Rank, true, 1, ""},
        // Views that mean nothing are the defaults.
        {"q=a&sort=COUNT&dir=up&page=0", 0, INT64_MAX, ESearchSort::Rank, false, 1, ""},
        {"q=a&page=x&sort=%zz", 0, INT64_MAX, ESearchSort::Rank, false, 1, ""},
        {"q=a&page=99999999999", 0, INT64_MAX, ESearchSort::Rank, false, 1, ""},
        {"q=a&min=abc", 0, INT64_MAX, ESearchSort::Rank, false, 1,
         "The minimum count \xE2\x80\x9C"
         "abc\xE2\x80\x9D"},
        {"q=a&max=-1", 0, INT64_MAX, ESearchSort::Rank, false, 1,
         "The maximum count \xE2\x80\x9C-1\xE2\x80\x9D is below zero"},
        {"q=a&min=500&max=100", 500, 100, ESearchSort::Rank, false, 1,
         "The minimum count 500 is above the maximum count 100"},
        {"q=a&min=100&max=100", 100, 100, ESearchSort::Rank, false, 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        SSearchRequest request;
        std::string why;
        // A bad count does not make the call fail: it returns true and reports through
        // countProblem, so the caller still has the term and the view to show.
        ASSERT_TRUE(ReadSearchQuery(c.query, request, why)) << why;
        EXPECT_EQ(request.termBytes, "a");
        EXPECT_EQ(request.minCount, c.min);
        EXPECT_EQ(request.maxCount, c.max);
        EXPECT_EQ(request.sort, c.sort);
        EXPECT_EQ(request.descending, c.descending);
        EXPECT_EQ(request.page, c.page);
        // Only the start of the sentence is compared. With an empty expectation this is true for
        // any text, so the next check is the one that proves there is no problem.
        EXPECT_EQ(request.countProblem.substr(0, c.problem.size()), c.problem);
        EXPECT_EQ(request.countProblem.empty(), c.problem.empty()) << request.countProblem;
    }
    SSearchRequest request;
    std::string why;
    ASSERT_TRUE(ReadSearchQuery("q=a&verbatim=1&questions=1&groups=1&related=1", request, why));
    EXPECT_TRUE(request.verbatim && request.questions && request.groups && request.related);
    SSearchRequest none;
    // A switch is on only with the value 1: "0", "on", a bare name and an empty value all leave it
    // off.
    ASSERT_TRUE(ReadSearchQuery("q=a&verbatim=0&questions=on&groups&related=", none, why));
    EXPECT_FALSE(none.verbatim || none.questions || none.groups || none.related);
    EXPECT_EQ(none.minText, "");
}

TEST(SearchQuery, MalformedEscapesInTheTermOrACountAreRefused) {
    // The three kinds of broken escape: cut short, not hexadecimal, and a lone percent sign at the
    // end. In the term or a count they make the whole call fail, unlike in sort, where the default
    // is used instead.
    for (const char* query : {"q=%2", "q=a&min=%zz", "q=a&max=1%"}) {
        SSearchRequest request;
        std::string why;
        EXPECT_FALSE(ReadSearchQuery(query, request, why)) << query;
        EXPECT_NE(why.find("malformed %-escape"), std::string::npos) << query;
    }
}

// Links keep the counts as typed (so the form shows them so again), the questions switch, and
// the view; defaults are left out.
TEST(SearchQuery, LinksCarryTheFormAndTheView) {
    SSearchRequest request;
    std::string why;
    // One request is read and then combined with several views, so the differences between the
    // expected links come from the view alone.
    ASSERT_TRUE(
        ReadSearchQuery("q=red+shoes&min=10%2C000&max=20%C2%A0000&questions=1", request, why));
    // The result is ready for an HTML attribute, with "&" as "&amp;". The counts come from the
    // typed text, as the number 10000 would have lost its comma. Rank, ascending and page 1 add
    // nothing, so the last case adds only its sort.
    const struct {
        SSearchView view;
        std::string query;
    } cases[] = {
        {{}, "q=red%20shoes&amp;min=10%2C000&amp;max=20%C2%A0000&amp;questions=1"},
        {{ESearchSort::Count, true, 2},
         "q=red%20shoes&amp;min=10%2C000&amp;max=20%C2%A0000&amp;questions=1&amp;sort=count&amp;"
         "dir=desc&amp;page=2"},
        {{ESearchSort::Keyword, false, 1},
         "q=red%20shoes&amp;min=10%2C000&amp;max=20%C2%A0000&amp;questions=1&amp;sort=keyword"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SearchLinkQuery(request, "red shoes", c.view), c.query);
    // Closes the circle: this is the second link above with "&amp;" turned back into "&", as a
    // browser would send it. Both the typed text and the number must come back, since the form
    // shows the one and the search uses the other.
    SSearchRequest again;
    ASSERT_TRUE(ReadSearchQuery("q=red%20shoes&min=10%2C000&max=20%C2%A0000&questions=1&sort="
                                "count&dir=desc&page=2",
                                again, why));
    EXPECT_EQ(again.minText, "10,000");
    EXPECT_EQ(again.maxText, "20\xC2\xA0"
                             "000");
    EXPECT_EQ(again.minCount, 10000);
    EXPECT_EQ(again.maxCount, 20000);
    EXPECT_TRUE(again.questions);
    EXPECT_EQ(again.sort, ESearchSort::Count);
    EXPECT_TRUE(again.descending);
    EXPECT_EQ(again.page, 2u);
}

} // namespace
