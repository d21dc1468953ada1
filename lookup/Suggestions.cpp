#include "lookup/Suggestions.h"

#include <cstring>
#include <string_view>

namespace {

// The text every cell start marker holds. Start markers are searched by this anchor, which page
// text rarely resembles, with Horspool's skips: on a mismatch the search moves on by how far
// the byte under the anchor's last position lies from the anchor's end, most often nearly the
// anchor's whole length.
constexpr const char kAnchor[] = "verdana,sans-serif\" size=";
constexpr int kAnchorLength = static_cast<int>(sizeof(kAnchor) - 1);

struct CAnchorSkips {
    unsigned char skip[256];
};

constexpr CAnchorSkips MakeAnchorSkips() {
    CAnchorSkips table{};
    for (unsigned char& distance : table.skip)
        distance = kAnchorLength;
    for (int k = 0; k < kAnchorLength - 1; ++k)
        table.skip[static_cast<unsigned char>(kAnchor[k])] =
            static_cast<unsigned char>(kAnchorLength - 1 - k);
    return table;
}
constexpr CAnchorSkips kAnchorSkips = MakeAnchorSkips();

struct CMarker {
    const char* text;
    int length;
    int anchorOffset; // where kAnchor stands in the marker; -1 when it does not
};

constexpr int OffsetOfAnchor(const char* text) {
    const std::string_view marker(text);
    const size_t at = marker.find(kAnchor);
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

constexpr CMarker MakeMarker(const char* text) {
    return {text, static_cast<int>(std::char_traits<char>::length(text)), OffsetOfAnchor(text)};
}

// Cell delimiters of the suggestion page. A cell's text starts right after its start marker.
constexpr CMarker kSeedCellStart =
    MakeMarker("<td><font face=\"verdana,sans-serif\" size=2 color=E8E8E8>&nbsp;");
constexpr CMarker kKeywordCellStart = MakeMarker("verdana,sans-serif\" size=1 color=#000000>");
constexpr CMarker kCountCellStart =
    MakeMarker("<td><font face=\"verdana,sans-serif\" size=1>&nbsp;");
constexpr CMarker kCellEnd = MakeMarker("</td>");
constexpr CMarker kLinkCellEnd = MakeMarker("</a></td>");
static_assert(kSeedCellStart.length == 62 && kKeywordCellStart.length == 41 &&
                  kCountCellStart.length == 49,
              "cell offsets are the lengths of the start markers");
static_assert(kSeedCellStart.anchorOffset >= 0 && kKeywordCellStart.anchorOffset >= 0 &&
                  kCountCellStart.anchorOffset >= 0,
              "every start marker holds the anchor");

// The page as the searches see it: every search stops at the first NUL at or after its start.
// Searches never start before index 1, and every later start lies before that NUL, so one
// bound serves them all: a NUL at index 0 hides nothing.
class CPageScanner {
public:
    explicit CPageScanner(const CString& strPage)
        : m_pText(reinterpret_cast<const unsigned char*>(strPage.GetString())) {
        const int length = strPage.GetLength();
        const void* nul = length > 1 ? std::memchr(m_pText + 1, '\0', length - 1) : nullptr;
        m_nEnd = nul ? static_cast<int>(static_cast<const unsigned char*>(nul) - m_pText) : length;
    }

    // Index of the first occurrence of the marker that begins at or after nStart, or -1.
    int Find(const CMarker& marker, int nStart) const {
        if (nStart < 0 || nStart + marker.length > m_nEnd)
            return -1;
        const unsigned char* last = m_pText + m_nEnd - marker.length;
        return marker.anchorOffset < 0 ? FindByFirstByte(marker, m_pText + nStart, last)
                                       : FindByAnchor(marker, m_pText + nStart, last);
    }

    CString Slice(int nFirst, int nEnd) const {
        return CString(reinterpret_cast<const char*>(m_pText) + nFirst, nEnd - nFirst);
    }

private:
    // For the end markers, which follow their start markers closely.
    int FindByFirstByte(const CMarker& marker, const unsigned char* at,
                        const unsigned char* last) const {
        for (; at <= last; ++at) {
            at = static_cast<const unsigned char*>(std::memchr(at, marker.text[0], last - at + 1));
            if (!at)
                return -1;
            if (std::memcmp(at + 1, marker.text + 1, marker.length - 1) == 0)
                return static_cast<int>(at - m_pText);
        }
        return -1;
    }

    // Searches the anchor where the marker would hold it, then compares the whole marker.
    int FindByAnchor(const CMarker& marker, const unsigned char* first,
                     const unsigned char* last) const {
        constexpr unsigned char kLastByte = static_cast<unsigned char>(kAnchor[kAnchorLength - 1]);
        const unsigned char* lastAnchor = last + marker.anchorOffset;
        for (const unsigned char* anchor = first + marker.anchorOffset; anchor <= lastAnchor;) {
            const unsigned char byte = anchor[kAnchorLength - 1];
            if (byte == kLastByte && std::memcmp(anchor, kAnchor, kAnchorLength - 1) == 0 &&
                std::memcmp(anchor - marker.anchorOffset, marker.text, marker.length) == 0)
                return static_cast<int>(anchor - marker.anchorOffset - m_pText);
            anchor += kAnchorSkips.skip[byte];
        }
        return -1;
    }

    const unsigned char* m_pText;
    int m_nEnd;
};

void ScanSeedRow(const CPageScanner& page, CLookupRecord& record) {
    const int a = page.Find(kSeedCellStart, 1);
    if (a < 0)
        return;
    const int b = page.Find(kCellEnd, a + 1);
    if (b < 0)
        return;
    record.m_strSeedCount = page.Slice(a + kSeedCellStart.length, b);
    // The term's cell is searched from the count cell's end marker itself.
    const int c = page.Find(kSeedCellStart, b);
    if (c < 0)
        return;
    const int d = page.Find(kLinkCellEnd, c + 1);
    if (d < 0)
        return;
    record.m_strSeedTerm = page.Slice(c + kSeedCellStart.length, d);
}

// Stores the cells into cells[0..]; returns how many were found. The scan stops at the
// record's capacity: cells past it are not stored, so the rest of the page is not searched.
int ScanCells(const CPageScanner& page, const CMarker& start, const CMarker& end, CString* cells) {
    int k = 0;
    for (int from = 1; k < CLookupRecord::kMaxResults;) {
        const int p = page.Find(start, from);
        if (p < 0)
            break;
        const int q = page.Find(end, p + 1);
        if (q < 0)
            break;
        cells[k++] = page.Slice(p + start.length, q);
        from = q + 1;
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
