/*
 * Joins the keywords into one string per output format, in a single pass and in order; the meta
 * tag alone runs them through the escaping helper, while both lists copy them unchanged.
 */
#include "app/KeywordText.h"

namespace {

constexpr const char kTagOpening[] = "<meta name=\"keywords\" content=\"";
constexpr const char kTagClosing[] = "\">";

// Each character is replaced on its own, so the ampersands this adds are not escaped again: R&D
// becomes R&amp;D.
void AppendAttributeText(CString& text, const CString& keyword) {
    for (int i = 0; i < keyword.GetLength(); ++i) {
        switch (const char ch = keyword[i]) {
        case '"':
            text += "&quot;";
            break;
        case '&':
            text += "&amp;";
            break;
        case '<':
            text += "&lt;";
            break;
        case '>':
            text += "&gt;";
            break;
        default:
            text += ch;
            break;
        }
    }
}

} // namespace

CString BuildMetaTag(const std::vector<CString>& keywords) {
    CString text = kTagOpening;
    for (size_t i = 0; i < keywords.size(); ++i) {
        if (i > 0)
            text += ',';
        AppendAttributeText(text, keywords[i]);
    }
    return text + kTagClosing;
}

CString BuildWordsList(const std::vector<CString>& keywords) {
    CString text;
    for (const CString& keyword : keywords)
        text += keyword + "\r\n";
    return text;
}

CString BuildCommaList(const std::vector<CString>& keywords) {
    CString text;
    for (size_t i = 0; i < keywords.size(); ++i) {
        // Tests the index, not whether text is empty, so a leading empty keyword keeps its entry:
        // an empty one and then b give ",b".
        if (i > 0)
            text += ',';
        text += keywords[i];
    }
    return text;
}
