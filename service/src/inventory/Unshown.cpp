#include "service/src/inventory/Unshown.h"

#include "service/src/inventory/Import.h"
#include "service/src/inventory/Inventory.h"
#include "service/src/text/CodePage.h"

#include <algorithm>
#include <vector>

namespace tarvelo {
namespace {

bool IsAscii(const std::string& text) {
    return std::all_of(text.begin(), text.end(),
                       [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
}

// The inventory's keywords: all of them, or those of kUnshownSample rows spread evenly over the
// ids, which follow the rank.
std::vector<std::string> JudgedKeywords(CInventory& inventory, std::int64_t& judged) {
    sqlite3* db = inventory.Handle();
    CStatement range(db, "SELECT count(*), min(id), max(id) FROM main.keyword");
    range.Step();
    const std::int64_t total = range.Int(0);
    std::vector<std::string> keywords;
    auto keep = [&](const std::string& keyword) { keywords.push_back(keyword); };
    if (total <= kUnshownSample) {
        CStatement all(db, "SELECT keyword FROM main.keyword ORDER BY id");
        while (all.Step())
            keep(all.Text(0));
        judged = total;
        return keywords;
    }
    const std::int64_t low = range.Int(1);
    CStatement probe(db, "SELECT id, keyword FROM main.keyword WHERE id >= ?1 ORDER BY id LIMIT 1");
    std::int64_t last = low - 1;
    judged = 0;
    for (const std::int64_t at : UnshownProbes(low, range.Int(2))) {
        probe.Bind(1, at);
        if (probe.Step() && probe.Int(0) != last) {
            last = probe.Int(0);
            keep(probe.Text(1));
            ++judged;
        }
        probe.Reset();
    }
    return keywords;
}

std::size_t Shown(const CCodePage& codePage, const std::vector<std::string>& keywords) {
    std::string bytes;
    return static_cast<std::size_t>(
        std::count_if(keywords.begin(), keywords.end(), [&](const std::string& keyword) {
            return codePage.FromUtf8(keyword, bytes);
        }));
}

} // namespace

std::vector<std::int64_t> UnshownProbes(std::int64_t low, std::int64_t high) {
    std::vector<std::int64_t> probes;
    const std::int64_t span = high - low;
    for (std::int64_t i = 0; i < kUnshownSample; ++i)
        probes.push_back(low +
                         static_cast<std::int64_t>(static_cast<double>(span) * i / kUnshownSample));
    return probes;
}

void CountUnshown(CInventory& inventory, const std::string& servedCodePage, SImportResult& result) {
    if (servedCodePage.empty())
        return;
    std::int64_t judged = 0;
    const std::vector<std::string> keywords = JudgedKeywords(inventory, judged);
    CStatement total(inventory.Handle(), "SELECT count(*) FROM main.keyword");
    total.Step();
    JudgeUnshown(keywords, judged, total.Int(0), servedCodePage, result);
}

void JudgeUnshown(const std::vector<std::string>& judgedKeywords, std::int64_t judged,
                  std::int64_t total, const std::string& servedCodePage, SImportResult& result) {
    // Every code page served writes ASCII.
    std::vector<std::string> keywords;
    for (const std::string& keyword : judgedKeywords)
        if (!IsAscii(keyword))
            keywords.push_back(keyword);
    const CCodePage served(servedCodePage);
    result.unshown = {};
    result.unshown.codePage = served.Label();
    constexpr std::size_t kExamples = 3;
    std::string bytes;
    std::int64_t unshown = 0;
    for (const std::string& keyword : keywords) {
        if (served.FromUtf8(keyword, bytes))
            continue;
        ++unshown;
        if (result.unshown.examples.size() < kExamples)
            result.unshown.examples.push_back(keyword);
    }
    if (unshown == 0)
        return;
    result.unshown.estimated = judged < total;
    result.unshown.count =
        result.unshown.estimated ? unshown * total / std::max<std::int64_t>(judged, 1) : unshown;
    // Another code page is worth naming only when it shows more of the keywords than the served
    // one: one that shows a few accented Latin ones and hides the Cyrillic many is no help. The
    // Chinese, Japanese and Korean code pages also write Cyrillic, Greek and accented Latin, but
    // a user of those keywords runs a Windows of the language's own code page: they are named
    // only for keywords that no single-byte code page writes.
    const std::size_t servedShows = keywords.size() - static_cast<std::size_t>(unshown);
    std::size_t bestShown = servedShows;
    bool singleByteWritesAll = true;
    std::vector<bool> written(keywords.size(), false);
    for (const unsigned number : AnsiCodePageNumbers()) {
        if (number >= 932 && number <= 950)
            continue;
        const CCodePage other(std::to_string(number));
        std::size_t shown = 0;
        for (std::size_t i = 0; i < keywords.size(); ++i)
            if (other.FromUtf8(keywords[i], bytes)) {
                ++shown;
                written[i] = true;
            }
        if (shown > bestShown) {
            bestShown = shown;
            result.unshown.better = number;
        }
    }
    for (const bool one : written)
        singleByteWritesAll = singleByteWritesAll && one;
    if (result.unshown.better != 0 || singleByteWritesAll)
        return;
    for (const unsigned number : AnsiCodePageNumbers()) {
        if (number < 932 || number > 950)
            continue;
        const std::size_t shown = Shown(CCodePage(std::to_string(number)), keywords);
        if (shown > bestShown) {
            bestShown = shown;
            result.unshown.better = number;
        }
    }
}

} // namespace tarvelo
