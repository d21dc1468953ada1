#include "lookup/Suggestions.h"

#include <cstring>

namespace {

// Cell delimiters of the suggestion page. A cell's text starts right after its start marker.
constexpr const char kSeedCellStart[] = "<td><font face=\"verdana,sans-serif\" size=2 color=E8E8E8>&nbsp;";
constexpr const char kKeywordCellStart[] = "verdana,sans-serif\" size=1 color=#000000>";
constexpr const char kCountCellStart[] = "<td><font face=\"verdana,sans-serif\" size=1>&nbsp;";
constexpr const char kCellEnd[] = "</td>";
constexpr const char kLinkCellEnd[] = "</a></td>";

constexpr int Length(const char* marker) {
    return static_cast<int>(std::char_traits<char>::length(marker));
}
static_assert(Length(kSeedCellStart) == 62 && Length(kKeywordCellStart) == 41 &&
                  Length(kCountCellStart) == 49,
              "cell offsets are the lengths of the start markers");

// The page as the searches see it: every search stops at the first NUL at or after its start.
// Searches never start before index 1, and every later start lies before that NUL, so one
// bound serves them all: a NUL at index 0 hides nothing.
class CPageScanner {
public:
    explicit CPageScanner(const CString& strPage) : m_strPage(strPage) {
        const char* text = strPage.GetString();
        const int length = strPage.GetLength();
        const void* nul = length > 1 ? std::memchr(text + 1, '\0', length - 1) : nullptr;
        m_nEnd = nul ? static_cast<int>(static_cast<const char*>(nul) - text) : length;
    }

    // Index of the first occurrence of the marker that begins at or after nStart, or -1.
    int Find(const char* marker, int nStart) const {
        const int markerLength = Length(marker);
        if (nStart < 0 || nStart + markerLength > m_nEnd)
            return -1;
        const char* text = m_strPage.GetString();
        const char* last = text + m_nEnd - markerLength;
        for (const char* at = text + nStart; at <= last; ++at) {
            at = static_cast<const char*>(std::memchr(at, marker[0], last - at + 1));
            if (!at)
                return -1;
            if (std::memcmp(at + 1, marker + 1, markerLength - 1) == 0)
                return static_cast<int>(at - text);
        }
        return -1;
    }

    CString Slice(int nFirst, int nEnd) const {
        return CString(m_strPage.GetString() + nFirst, nEnd - nFirst);
    }

private:
    const CString& m_strPage;
    int m_nEnd;
};

void ScanSeedRow(const CPageScanner& page, CLookupRecord& record) {
    const int a = page.Find(kSeedCellStart, 1);
    if (a < 0)
        return;
    const int b = page.Find(kCellEnd, a + 1);
    if (b < 0)
        return;
    record.m_strSeedCount = page.Slice(a + Length(kSeedCellStart), b);
    // The term's cell is searched from the count cell's end marker itself.
    const int c = page.Find(kSeedCellStart, b);
    if (c < 0)
        return;
    const int d = page.Find(kLinkCellEnd, c + 1);
    if (d < 0)
        return;
    record.m_strSeedTerm = page.Slice(c + Length(kSeedCellStart), d);
}

// Stores the cells into cells[0..]; returns how many were found. Cells past the record's
// capacity are not stored and not counted.
int ScanCells(const CPageScanner& page, const char* start, const char* end, CString* cells) {
    int k = 0;
    for (int p = page.Find(start, 1); p >= 0 && k < CLookupRecord::kMaxResults;) {
        const int q = page.Find(end, p + 1);
        if (q < 0)
            break;
        cells[k++] = page.Slice(p + Length(start), q);
        p = page.Find(start, q + 1);
    }
    return k;
}

} // namespace

CString BuildRequestUrl(CString& strTerm) {
    strTerm.Trim();
    strTerm.Replace(" ", "%20");
    return CString(SUGGEST_SERVICE_ROOT) + kSuggestionPath + strTerm;
}

void ExtractSuggestions(const CString& strPage, CLookupRecord& record) {
    const CPageScanner page(strPage);
    ScanSeedRow(page, record);
    const int keywords = ScanCells(page, kKeywordCellStart, kLinkCellEnd, record.m_strKeyword);
    const int counts = ScanCells(page, kCountCellStart, kCellEnd, record.m_strCount);
    record.m_nResults = counts > 0 ? counts : keywords;
}
