// The lookup worker against a loopback server of the test's own: what it asks, what it reads,
// what it tells the main window, and how lookups queue behind each other.
#include "tests/lookup/LookupDriver.h"
#include "tests/support/HttpFixture.h"
#include "tests/support/SuggestionPage.h"
#include "tests/support/WindowsTest.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace suggestion_page;
using windows_test::PumpUntil;

namespace {

const std::string kTargetPrefix = "/d/searchinventory/suggestion/?term=";

// What a notice carried and what the notifying worker's record held at that moment.
struct Notice {
    WPARAM wParam;
    LPARAM lParam;
    size_t requestsSoFar;
    int nResults;
    std::string seedCount, seedTerm;
    std::vector<std::string> keywords, counts;
};

// The notice as the test keeps it: what it carried and what the record held.
Notice NoticeOf(const CMyThread& worker, const MSG& msg, size_t requestsSoFar) {
    Notice notice{msg.wParam,
                  msg.lParam,
                  requestsSoFar,
                  worker.m_nResults,
                  worker.m_strSeedCount.GetString(),
                  worker.m_strSeedTerm.GetString(),
                  {},
                  {}};
    for (int k = 0; k < worker.m_nResults; ++k) {
        notice.keywords.push_back(worker.m_strKeyword[k].GetString());
        notice.counts.push_back(worker.m_strCount[k].GetString());
    }
    return notice;
}

class LookupWorker : public ::testing::Test {
protected:
    void SetUp() override { StartServer(); }
    void TearDown() override { AfxGetApp()->m_pMainWnd = nullptr; }

    void StartServer() {
        m_fixture = std::make_unique<CHttpFixture>(TEST_SERVICE_PORT);
        m_window = std::make_unique<CNoticeWindow>([this](const CMyThread& worker, const MSG& msg) {
            m_notices.push_back(NoticeOf(worker, msg, m_fixture->RequestCount()));
        });
        AfxGetApp()->m_pMainWnd = m_window.get();
    }

    // Runs one lookup to its end; the notices it sent are in m_notices.
    DWORD RunLookup(const char* pszTerm) {
        CStartedLookup lookup(pszTerm);
        EXPECT_TRUE(PumpUntil([&] { return lookup.Ended(); }));
        return lookup.ExitCode();
    }

    std::unique_ptr<CHttpFixture> m_fixture;
    std::unique_ptr<CNoticeWindow> m_window;
    std::vector<Notice> m_notices;
};

TEST_F(LookupWorker, FetchesThePageAndNotifiesWithItsRecord) {
    m_fixture->SetReply(
        kTargetPrefix + "red%20%20shoes",
        {Page("600", "red shoes", {{"red running shoes", "900"}, {"red heels", "1,234"}})});
    EXPECT_EQ(RunLookup("  red  shoes "), CMyThread::kFetched);

    ASSERT_EQ(m_notices.size(), 1u);
    const Notice& notice = m_notices[0];
    EXPECT_EQ(notice.wParam, 0x10401u);
    EXPECT_EQ(notice.lParam, 0);
    EXPECT_EQ(notice.seedCount, "600");
    EXPECT_EQ(notice.seedTerm, "red shoes");
    EXPECT_EQ(notice.keywords, (std::vector<std::string>{"red running shoes", "red heels"}));
    EXPECT_EQ(notice.counts, (std::vector<std::string>{"900", "1,234"}));

    ASSERT_EQ(m_fixture->Heads().size(), 1u);
    const std::string head = m_fixture->Heads()[0];
    EXPECT_EQ(head.rfind("GET " + kTargetPrefix + "red%20%20shoes HTTP/1.1\r\n", 0), 0u) << head;
    EXPECT_NE(head.find("User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)\r\n"),
              std::string::npos)
        << head;
}

TEST_F(LookupWorker, SendsTheTermsOtherBytesRaw) {
    RunLookup("a+b&c#d \xe9t\xe9");
    ASSERT_EQ(m_fixture->Targets().size(), 1u);
    EXPECT_EQ(m_fixture->Targets()[0], kTargetPrefix + "a+b&c#d%20\xe9t\xe9");
}

// Whatever the reply, the page that arrived is extracted and the notice goes out.
TEST_F(LookupWorker, EveryReplyIsReadAndNotified) {
    const std::string rows = Page("5", "seed", NumberedRows(3));
    struct Case {
        const char* name;
        CHttpFixture::Reply reply;
        int results;
    } cases[] = {
        {"empty reply", {""}, 0},
        {"error page", {"<html>Not Found</html>", 404}, 0},
        {"error page with rows", {rows, 500}, 3},
        {"chunked", {rows, 200, CHttpFixture::Reply::Framing::Chunked}, 3},
        {"close-delimited", {rows, 200, CHttpFixture::Reply::Framing::Close}, 3},
    };
    for (const Case& c : cases) {
        m_notices.clear();
        m_fixture->SetDefaultReply(c.reply);
        EXPECT_EQ(RunLookup("x"), CMyThread::kFetched) << c.name;
        ASSERT_EQ(m_notices.size(), 1u) << c.name;
        EXPECT_EQ(m_notices[0].nResults, c.results) << c.name;
        if (c.results == 0) {
            EXPECT_EQ(m_notices[0].seedCount, "") << c.name;
        }
    }
}

// The buffer holds 100000 bytes: the rows that lie wholly inside it are read, the rest of the
// reply is dropped, and nothing is written past the buffer.
TEST_F(LookupWorker, ReplyLongerThanTheBufferIsCutThere) {
    Rows rows;
    for (int k = 0; k < 150; ++k)
        rows.emplace_back("keyword " + std::to_string(k) + std::string(900, 'x'), "1");
    const std::string page = Page("5", "seed", rows);
    ASSERT_GT(page.size(), 130000u);
    int rowsInside = 0; // count cells whose end lies inside the buffer
    for (size_t at = page.find(kCountCellStart); at != std::string::npos;
         at = page.find(kCountCellStart, at + 1)) {
        if (page.find("</td>", at) + 5 <= 100000)
            ++rowsInside;
    }

    m_fixture->SetDefaultReply({page});
    EXPECT_EQ(RunLookup("x"), CMyThread::kFetched);
    ASSERT_EQ(m_notices.size(), 1u);
    EXPECT_EQ(m_notices[0].nResults, rowsInside);
    EXPECT_LT(rowsInside, 150);
}

TEST_F(LookupWorker, UnreachableServiceEndsWithoutNoticeAndFreesTheLock) {
    m_fixture->Stop();
    EXPECT_EQ(RunLookup("x"), CMyThread::kUrlOpenFailed);
    EXPECT_TRUE(m_notices.empty());

    m_fixture.reset();
    StartServer();
    m_fixture->SetDefaultReply({Page("5", "seed", NumberedRows(2))});
    EXPECT_EQ(RunLookup("x"), CMyThread::kFetched);
    ASSERT_EQ(m_notices.size(), 1u);
    EXPECT_EQ(m_notices[0].nResults, 2);
}

// The second lookup waits for the lock until the first has sent its notice and left it, so
// it sends its own request only after the first notice.
TEST_F(LookupWorker, LookupsRunOneAfterTheOther) {
    m_fixture->SetReply(kTargetPrefix + "first", {Page("1", "first", NumberedRows(1))});
    m_fixture->SetReply(kTargetPrefix + "second", {Page("2", "second", NumberedRows(2))});
    m_fixture->Hold();
    CStartedLookup first("first");
    CStartedLookup second("second");
    ASSERT_TRUE(m_fixture->WaitForRequests(1, 10000));
    EXPECT_FALSE(m_fixture->WaitForRequests(2, 300));
    m_fixture->Release();
    ASSERT_TRUE(PumpUntil([&] { return first.Ended() && second.Ended(); }));

    ASSERT_EQ(m_notices.size(), 2u);
    EXPECT_EQ(m_notices[0].requestsSoFar, 1u);
    EXPECT_EQ(m_notices[1].requestsSoFar, 2u);
    EXPECT_NE(m_notices[0].seedTerm, m_notices[1].seedTerm);
    EXPECT_EQ(first.ExitCode(), CMyThread::kFetched);
    EXPECT_EQ(second.ExitCode(), CMyThread::kFetched);
}

TEST(LookupThreadClass, IsCreatableByName) {
    EXPECT_STREQ(RUNTIME_CLASS(CMyThread)->m_lpszClassName, "CMyThread");
    std::unique_ptr<CObject> pObject(RUNTIME_CLASS(CMyThread)->CreateObject());
    ASSERT_NE(pObject, nullptr);
    EXPECT_TRUE(pObject->IsKindOf(RUNTIME_CLASS(CWinThread)));
}

} // namespace
