// Groups of a term's matches: each keyword's group words as forms, the forms' variant tokens
// joined into groups, and the groups counted when they are asked for.

#include "service/src/inventory/Groups.h"

#include "service/src/text/SearchSyntax.h"
#include "service/src/text/StopWords.h"
#include "service/src/text/Unicode.h"
#include "service/src/text/UnicodeWords.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace tarvelo {
namespace {

// m_formIds' mark of a word that is no group's.
constexpr std::uint32_t kLeftOut = std::numeric_limits<std::uint32_t>::max();

// Counts code points, not bytes: "é" takes two bytes in UTF-8 and is still one character.
bool OneCharacter(const std::string& text) {
    std::size_t at = 0;
    NextCodePoint(text, at);
    return at >= text.size();
}

// The first code point decides for the whole word.
bool Spaceless(const std::string& text) {
    std::size_t at = 0;
    return IsSpacelessScript(NextCodePoint(text, at));
}

} // namespace

// Gathers what IsGroupWord leaves out: the term's words as typed, their variant tokens, and its
// beginnings. The variants object is kept by reference and asked again by later calls, so it must
// outlive this one.
CGroups::CGroups(const std::string& termUtf8, CVariants& variants) : m_variants(variants) {
    for (const SWord& word : UnicodeWords(termUtf8, EWordsOf::Term)) {
        m_termTyped.push_back(word.typed);
        for (const std::string& token : m_variants.QueryTokens(word))
            m_termTokens.insert(token);
    }
    // Only required clauses are read, and of a prefix item only the last word is taken as a
    // beginning.
    for (const std::vector<SSearchItem>& clause :
         ParseSearch(termUtf8, ETextRules::Variants, &variants).required)
        for (const SSearchItem& item : clause)
            if (item.kind == SSearchItem::EKind::Prefix && !item.words.empty())
                m_termBeginnings.push_back(item.words.back());
}

// One failed test leaves the word out. A beginning is compared with the word's first bytes: "coff"
// leaves out "coffeemaker" but not "cof", which is shorter than it.
bool CGroups::IsGroupWord(const SWord& word, const std::vector<std::string>& tokens) const {
    if (OneCharacter(word.typed) || Spaceless(word.written) ||
        std::find(m_termTyped.begin(), m_termTyped.end(), word.typed) != m_termTyped.end() ||
        IsStopWord(word, m_variants.LatinLanguages()) ||
        std::any_of(m_termBeginnings.begin(), m_termBeginnings.end(),
                    [&](const std::string& b) { return word.typed.compare(0, b.size(), b) == 0; }))
        return false;
    // One token shared with the term is enough to leave the word out, so a variant goes even when
    // it is typed differently.
    return std::none_of(tokens.begin(), tokens.end(),
                        [&](const std::string& token) { return m_termTokens.count(token) > 0; });
}

// A new token's number is the size of m_parent, and the node pushed next is its own parent, that
// is, a root. Both must grow together, or the numbers would no longer index the forest.
std::uint32_t CGroups::TokenNode(const std::string& token) {
    const auto [known, added] =
        m_tokenNodes.try_emplace(token, static_cast<std::uint32_t>(m_parent.size()));
    if (added)
        m_parent.push_back(known->second);
    return known->second;
}

// Follows parents up to the node that is its own parent. With 5 -> 3 -> 1, Root(5) gives 1 and
// leaves 5 pointing straight at 1. It writes to m_parent although const, so even Top and GroupOf
// change shared state and need a lock when threads share the object.
std::uint32_t CGroups::Root(std::uint32_t node) const {
    std::uint32_t root = node;
    while (m_parent[root] != root)
        root = m_parent[root];
    // Every node on the way points at the root from now on, so later finds are short.
    while (m_parent[node] != root) {
        const std::uint32_t next = m_parent[node];
        m_parent[node] = root;
        node = next;
    }
    return root;
}

// The lower number stays the root: joining roots 4 and 2 makes 2 the parent of 4. A root's number
// may thus stop being one after any later join.
void CGroups::Join(std::uint32_t a, std::uint32_t b) {
    const std::uint32_t rootA = Root(a), rootB = Root(b);
    if (rootA != rootB)
        m_parent[std::max(rootA, rootB)] = std::min(rootA, rootB);
}

// The verdict is remembered by the written form, for words left out too, so each form is tested
// and joined once however many keywords hold it.
std::uint32_t CGroups::FormOf(const SWord& word) {
    const auto known = m_formIds.find(word.written);
    if (known != m_formIds.end())
        return known->second;
    std::uint32_t id = kLeftOut;
    const std::vector<std::string>& tokens = m_variants.QueryTokens(word);
    if (IsGroupWord(word, tokens)) {
        // The id is the form's index in m_forms, m_formNode and m_formKeywords, which therefore
        // grow together below.
        id = static_cast<std::uint32_t>(m_forms.size());
        const std::uint32_t first = TokenNode(tokens.front());
        // Joining all of a form's tokens can also merge two groups that stood apart: a form with
        // tokens x and y links the group of x to that of y.
        for (std::size_t k = 1; k < tokens.size(); ++k)
            Join(first, TokenNode(tokens[k]));
        m_forms.push_back(word.written);
        // The token's node is stored, not its root, because later joins may change the root;
        // readers call Root when they need it.
        m_formNode.push_back(first);
        m_formKeywords.push_back(0);
    }
    m_formIds.emplace(word.written, id);
    return id;
}

void CGroups::Add(const SMatch& match) {
    m_bRanked = false;
    const std::size_t start = m_keywordForms.size();
    // A keyword without group words gets its start and count too, so that index k means the same
    // keyword in both vectors.
    m_keywordStart.push_back(start);
    m_counts.push_back(match.count);
    for (const SWord& word : UnicodeWords(match.keyword, EWordsOf::Term)) {
        const std::uint32_t form = FormOf(word);
        // Only this keyword's own stretch is searched, so a form repeated within the keyword
        // counts once, while other keywords count it again.
        if (form == kLeftOut || std::find(m_keywordForms.begin() + start, m_keywordForms.end(),
                                          form) != m_keywordForms.end())
            continue;
        m_keywordForms.push_back(form);
        ++m_formKeywords[form];
    }
}

// Works only on the first call after an Add; until the next one the cached order is returned.
// Groups are settled here and not in Add, since a later form can still join two of them.
const std::vector<SGroup>& CGroups::Ranked() const {
    if (m_bRanked)
        return m_ranked;
    // Each root's index in groups: the nodes are numbered densely.
    constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
    std::vector<std::size_t> groupOf(m_parent.size(), kNone);
    std::vector<SGroup> groups;
    std::vector<std::uint32_t> groupRoot, roots;
    for (std::size_t k = 0; k < m_counts.size(); ++k) {
        const std::size_t end =
            k + 1 < m_keywordStart.size() ? m_keywordStart[k + 1] : m_keywordForms.size();
        roots.clear();
        for (std::size_t at = m_keywordStart[k]; at < end; ++at)
            roots.push_back(Root(m_formNode[m_keywordForms[at]]));
        // A keyword holding both "maker" and "makers" yields the same root twice when they share a
        // token; sorting and removing repeats makes it count once for the group.
        std::sort(roots.begin(), roots.end());
        roots.erase(std::unique(roots.begin(), roots.end()), roots.end());
        for (const std::uint32_t root : roots) {
            if (groupOf[root] == kNone) {
                groupOf[root] = groups.size();
                groups.emplace_back();
                groupRoot.push_back(root);
            }
            ++groups[groupOf[root]].keywords;
            groups[groupOf[root]].count += m_counts[k];
        }
    }
    // Each group shown as its form most keywords use.
    std::vector<std::size_t> shownKeywords(groups.size(), 0);
    for (std::size_t form = 0; form < m_forms.size(); ++form) {
        const std::size_t group = groupOf[Root(m_formNode[form])];
        if (group == kNone)
            continue;
        std::size_t& best = shownKeywords[group];
        std::string& word = groups[group].word;
        // With "maker" in 5 keywords and "makers" in 3, the group is shown as "maker"; at 5 each,
        // the smaller in byte order wins, so the result does not hang on the order of the matches.
        if (m_formKeywords[form] > best || (m_formKeywords[form] == best && m_forms[form] < word)) {
            best = m_formKeywords[form];
            word = m_forms[form];
        }
    }
    std::vector<std::size_t> order(groups.size());
    std::iota(order.begin(), order.end(), 0);
    // Indexes are sorted, not the groups, so that groupRoot still tells each group's root
    // afterwards. The word as last criterion gives equal groups a fixed order.
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const SGroup& x = groups[a];
        const SGroup& y = groups[b];
        if (x.keywords != y.keywords)
            return x.keywords > y.keywords;
        if (x.count != y.count)
            return x.count > y.count;
        return x.word < y.word;
    });
    m_ranked.clear();
    m_rankOfRoot.assign(m_parent.size(), kNone);
    for (const std::size_t index : order) {
        m_rankOfRoot[groupRoot[index]] = m_ranked.size();
        m_ranked.push_back(std::move(groups[index]));
    }
    m_bRanked = true;
    return m_ranked;
}

// Returns copies, which stay valid after a later Add; an n above the number of groups gives them
// all.
std::vector<SGroup> CGroups::Top(std::size_t n) const {
    const std::vector<SGroup>& ranked = Ranked();
    return {ranked.begin(),
            ranked.begin() + static_cast<std::ptrdiff_t>(std::min(n, ranked.size()))};
}

// A lower rank means more keywords, so the lowest rank among the keyword's words wins. The search
// starts at min(n, groups), which stands for none: with n = 3, ranks 5 and 1 give 1, while rank 5
// alone leaves 3 and the answer is "".
std::string CGroups::GroupOf(const std::string& keywordUtf8, std::size_t n) const {
    const std::vector<SGroup>& ranked = Ranked();
    std::size_t best = std::min(n, ranked.size());
    const std::size_t none = best;
    for (const SWord& word : UnicodeWords(keywordUtf8, EWordsOf::Term)) {
        const auto form = m_formIds.find(word.written);
        // A form seen by Add brings its stored verdict; another is tested here but not recorded,
        // so asking never changes the groups.
        if (form != m_formIds.end() ? form->second == kLeftOut
                                    : !IsGroupWord(word, m_variants.QueryTokens(word)))
            continue;
        // A form not seen yet is in a group when one of its tokens is.
        std::uint32_t node = kLeftOut;
        if (form != m_formIds.end())
            node = m_formNode[form->second];
        else
            for (const std::string& token : m_variants.QueryTokens(word)) {
                // The first known token decides, and nothing is joined even if the other tokens
                // belong to another group.
                const auto known = m_tokenNodes.find(token);
                if (known != m_tokenNodes.end()) {
                    node = known->second;
                    break;
                }
            }
        if (node == kLeftOut)
            continue;
        best = std::min(best, m_rankOfRoot[Root(node)]);
    }
    return best < none ? ranked[best].word : std::string();
}

} // namespace tarvelo
