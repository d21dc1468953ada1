// Related keywords: words used alike in an inventory of known topics, what they never hold,
// when an import computes them, and WordNet's relations through the sample's builders.

#include "TestSupport.h"

#include "service/src/inventory/Related.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sqlite3.h>
#include <sstream>

using namespace tarvelo;
using namespace tarvelo::test;

namespace {

// A topic: head words that name its things, modifiers used with them only.
struct STopic {
    // Heads of one topic stand before the same modifiers, which is what makes them words used
    // alike. Heads of different topics share only the generic words.
    std::vector<std::string> heads, modifiers;
};

// No word belongs to two topics, so a related word from another topic is plainly wrong. Keep it so
// when adding words: the tests tell topics apart by head words alone.
const std::vector<STopic> kTopics = {
    {{"coffee", "espresso", "latte", "cappuccino"},
     {"machine", "beans", "maker", "grinder", "roast", "mug"}},
    {{"sneakers", "boots", "sandals", "loafers"},
     {"suede", "laces", "insoles", "heels", "leather", "sole"}},
    {{"sedan", "hatchback", "coupe", "minivan"},
     {"engine", "tires", "dealer", "lease", "mileage", "hybrid"}},
    {{"smartphone", "iphone", "android", "tablet"},
     {"charger", "screen", "unlocked", "battery", "sim", "apps"}},
    {{"shovel", "rake", "hoe", "trowel"},
     {"garden", "soil", "compost", "handle", "weeding", "yard"}},
};
// Words of every topic.
const std::vector<std::string> kGeneric = {"best", "buy", "cheap", "online", "reviews"};

// Counts within a factor of five of each other, varied by a fixed rule.
long long CountOf(std::size_t n) {
    // Gives 200 to 999: n = 0 gives 200, n = 1 gives 919, n = 2 gives 838. As 7919 and 800 have no
    // common factor, 800 rows in a row get different counts.
    return 200 + static_cast<long long>((n * 7919) % 800);
}

// Every head with every modifier, alone and after each generic word, and each head after each
// generic word.
Rows TopicRows(const std::vector<STopic>& topics) {
    // The number of rows so far serves as the index for CountOf, so the order of the loops decides
    // each row's count. A head yields 5 rows with generic words and 6 for each modifier; with six
    // modifiers that is 41 rows a head, and 820 for the five topics.
    Rows rows;
    for (const STopic& topic : topics)
        for (const std::string& head : topic.heads) {
            for (const std::string& generic : kGeneric)
                rows.emplace_back(generic + " " + head, CountOf(rows.size()));
            for (const std::string& modifier : topic.modifiers) {
                rows.emplace_back(head + " " + modifier, CountOf(rows.size()));
                for (const std::string& generic : kGeneric)
                    rows.emplace_back(generic + " " + head + " " + modifier, CountOf(rows.size()));
            }
        }
    return rows;
}

// Keywords that hold a term word besides related ones, or a close variant of it: never
// related keywords of that term.
const Rows kHoldingTermWords = {{"espresso coffee", 5000},
                                {"cheap coffees online", 4000},
                                {"coffee latte art", 3000},
                                {"boot sandals", 4000}};


// Imports the topics and the keywords that must never be related into a new database in the
// scratch folder, and returns its path. The scratch object has to outlive any use of that path.
std::string TopicInventory(const CScratch& scratch) {
    Rows rows = TopicRows(kTopics);
    // Their counts, 3000 to 5000, are above the 999 the topic rows can reach, so one that slipped
    // through would tend to rank near the top.
    rows.insert(rows.end(), kHoldingTermWords.begin(), kHoldingTermWords.end());
    return ImportRows(scratch, scratch.Path("topics.db"), rows, "topics.tsv", {"en"});
}

// Null for any word that is not a head, modifiers and generic words included. The pointer is into
// kTopics and stays valid for the whole run.
const STopic* TopicOf(const std::string& word) {
    for (const STopic& topic : kTopics)
        if (std::find(topic.heads.begin(), topic.heads.end(), word) != topic.heads.end())
            return &topic;
    return nullptr;
}

// Whether a keyword holds a head word of the topic other than the term.
bool AboutTopic(const std::string& keyword, const STopic& topic, const std::string& term) {
    // The term itself is passed over: a keyword that holds no head but the term says nothing about
    // whether a related word was found.
    for (const std::string& word : MatchWords(keyword))
        if (word != term &&
            std::find(topic.heads.begin(), topic.heads.end(), word) != topic.heads.end())
            return true;
    return false;
}

// The tokens that find a text's words and their close variants.
std::set<std::string> VariantTokens(CInventory& inventory, const std::string& text) {
    // Uses the tokens a query would look for. SharesVariant sets them against the tokens a keyword
    // is indexed under.
    std::set<std::string> tokens;
    for (const SWord& word : UnicodeWords(text, EWordsOf::Term))
        for (const std::string& token : inventory.Variants().QueryTokens(word))
            tokens.insert(token);
    return tokens;
}

// True when at least one word of the term, or a close variant, is in the keyword. One word of
// several is enough: for "cheap sedan" a keyword with only "cheap" already shares a variant.
bool SharesVariant(CInventory& inventory, const std::string& keyword, const std::string& term) {
    const std::set<std::string> termTokens = VariantTokens(inventory, term);
    for (const std::string& token : inventory.Variants().IndexTokens(keyword))
        if (termTokens.count(token))
            return true;
    return false;
}

// Opens a connection of its own for each call, so it reads what an import has committed. A query
// without a row gives -1, which no count can be.
std::int64_t Scalar(const std::string& db, const char* sql) {
    CInventory inventory(db, CInventory::EMode::ReadOnly);
    CStatement statement(inventory.Handle(), sql);
    return statement.Step() ? statement.Int(0) : -1;
}

TEST(RelatedTest, FirstTenRelatedKeywordsOfEachHeadWordAreAboutItsTopic) {
    CScratch scratch;
    CInventory inventory(TopicInventory(scratch), CInventory::EMode::ReadOnly);
    for (const STopic& topic : kTopics)
        for (const std::string& head : topic.heads) {
            const std::vector<SRelatedKeyword> rows = inventory.RelatedKeywords(head, 10);
            // Must stop the test here, since the message below reads the first row.
            ASSERT_EQ(rows.size(), 10u) << head;
            const auto right = std::count_if(rows.begin(), rows.end(), [&](const auto& row) {
                return AboutTopic(row.keyword, topic, head);
            });
            // Two of the ten may miss the topic: the ranking is statistical, and the test sets a
            // floor, not an exact list.
            EXPECT_GE(right, 8) << head << ": " << rows.front().keyword;
            for (std::size_t i = 1; i < rows.size(); ++i)
                EXPECT_GE(rows[i - 1].relatedness * rows[i - 1].count,
                          rows[i].relatedness * rows[i].count)
                    << head << " at " << i;
        }
}

TEST(RelatedTest, RelatedWordsAreTheTopicsOtherHeadsBestFirstWithTheirTypedForms) {
    CScratch scratch;
    CInventory inventory(TopicInventory(scratch), CInventory::EMode::ReadOnly);
    for (const STopic& topic : kTopics)
        for (const std::string& head : topic.heads) {
            const std::vector<SRelatedWord> words = inventory.RelatedWords(head);
            // The loop below reads the first words by index, three for a topic of four heads, so a
            // shorter list has to end the test.
            ASSERT_GE(words.size(), topic.heads.size() - 1) << head;
            EXPECT_LE(words.size(), kMaxRelatedWords);
            std::set<std::string> first;
            // Compared as sets: the other heads must fill the first places, in whatever order
            // among themselves. Modifiers and generic words may only follow.
            for (std::size_t i = 0; i + 1 < topic.heads.size(); ++i)
                first.insert(words[i].word);
            std::set<std::string> others(topic.heads.begin(), topic.heads.end());
            others.erase(head);
            EXPECT_EQ(first, others) << head;
            for (std::size_t i = 0; i < words.size(); ++i) {
                // A score lies above 0 and at most 1, and the list never rises from one word to
                // the next.
                EXPECT_GT(words[i].score, 0) << head;
                EXPECT_LE(words[i].score, 1) << head;
                EXPECT_FALSE(words[i].token.empty());
                if (i > 0) {
                    EXPECT_GE(words[i - 1].score, words[i].score) << head;
                }
            }
        }
}

TEST(RelatedTest, NoRelatedKeywordOrWordHoldsATermWordOrACloseVariant) {
    CScratch scratch;
    CInventory inventory(TopicInventory(scratch), CInventory::EMode::ReadOnly);
    // Singular, plural and terms of two words. For "cheap sedan" the generic word counts as well,
    // so keywords such as "cheap coupe" are ruled out.
    for (const std::string term : {"coffee", "coffees", "boots", "boot", "latte", "coffee machine",
                                   "cheap sedan", "iphone charger"}) {
        const std::vector<SRelatedKeyword> rows = inventory.RelatedKeywords(term, 100);
        // Without a row the loops below would pass while checking nothing.
        EXPECT_FALSE(rows.empty()) << term;
        for (const SRelatedKeyword& row : rows)
            EXPECT_FALSE(SharesVariant(inventory, row.keyword, term))
                << term << ": " << row.keyword;
        for (const SRelatedWord& word : inventory.RelatedWords(term))
            EXPECT_FALSE(SharesVariant(inventory, word.word, term)) << term << ": " << word.word;
    }
}

TEST(RelatedTest, ATermOfSeveralWordsCombinesTheirRelatedWords) {
    CScratch scratch;
    CInventory inventory(TopicInventory(scratch), CInventory::EMode::ReadOnly);
    const std::vector<SRelatedWord> words = inventory.RelatedWords("espresso sedan");
    ASSERT_FALSE(words.empty());
    // Each word's neighbours have about half their own score: the mean of the two.
    const double alone = inventory.RelatedWords("espresso").front().score;
    // A word related to only one of the two terms has its score halved by the mean: 0.8 alone
    // becomes 0.4, below the bound of 0.6. The factor 0.75 leaves room for small scores from the
    // other term.
    EXPECT_LT(words.front().score, alone * 0.75);
    std::set<std::string> found;
    for (const SRelatedWord& word : words)
        found.insert(word.word);
    // One word from each side, so neither term may crowd out the other's related words.
    for (const std::string expected : {"latte", "hatchback"})
        EXPECT_TRUE(found.count(expected)) << expected;
}

TEST(RelatedTest, MinimumCountAndMaximumRowsBoundTheRows) {
    CScratch scratch;
    CInventory inventory(TopicInventory(scratch), CInventory::EMode::ReadOnly);
    // A limit of 1000 is more than the 824 rows imported, so it cuts nothing off.
    const std::vector<SRelatedKeyword> all = inventory.RelatedKeywords("coffee", 1000);
    ASSERT_GT(all.size(), 20u);
    EXPECT_EQ(inventory.RelatedKeywords("coffee", 3).size(), 3u);
    EXPECT_TRUE(inventory.RelatedKeywords("coffee", 0).empty());
    // The minimum is inclusive, and topic rows reach 999, so 900 lies within the range of counts.
    for (const SRelatedKeyword& row : inventory.RelatedKeywords("coffee", 1000, 900))
        EXPECT_GE(row.count, 900) << row.keyword;
    // No row comes near 100000; the result is empty, not the best rows below the minimum.
    EXPECT_TRUE(inventory.RelatedKeywords("coffee", 10, 100000).empty());
}

TEST(RelatedTest, WorksInsideAReadTransactionOfTheCallersAndOutsideOne) {
    CScratch scratch;
    CInventory inventory(TopicInventory(scratch), CInventory::EMode::ReadOnly);
    const std::vector<SRelatedKeyword> outside = inventory.RelatedKeywords("latte", 10);
    const std::vector<SRelatedWord> wordsOutside = inventory.RelatedWords("latte");
    // SQLite refuses a BEGIN inside an open transaction, so both calls have to notice the caller's
    // and do without one of their own.
    inventory.Exec("BEGIN");
    const std::vector<SRelatedKeyword> inside = inventory.RelatedKeywords("latte", 10);
    const std::vector<SRelatedWord> wordsInside = inventory.RelatedWords("latte");
    // Still the caller's transaction: committing it is the caller's to do.
    EXPECT_EQ(sqlite3_get_autocommit(inventory.Handle()), 0);
    // Fails if either call had ended the transaction.
    inventory.Exec("COMMIT");
    // The sizes are checked first because the loops index both lists together.
    ASSERT_EQ(inside.size(), outside.size());
    for (std::size_t i = 0; i < inside.size(); ++i)
        EXPECT_EQ(inside[i].keyword, outside[i].keyword);
    ASSERT_EQ(wordsInside.size(), wordsOutside.size());
    for (std::size_t i = 0; i < wordsInside.size(); ++i)
        EXPECT_EQ(wordsInside[i].token, wordsOutside[i].token);
    // The lookup's own transaction is untouched by one before it.
    EXPECT_FALSE(inventory.Lookup("latte", 5).rows.empty());
}

TEST(RelatedTest, AnInventoryWithoutTheDataFindsNothingAndGetsItFromItsNextImport) {
    CScratch scratch;
    const std::string db = TopicInventory(scratch);
    {
        // The block closes the writer before the database is opened again for reading.
        CInventory writer(db, CInventory::EMode::ReadWrite);
        // All three tables go, leaving an inventory whose keywords are intact but which has no
        // related data.
        writer.Exec("DROP TABLE related_word; DROP TABLE related_form; DROP TABLE related_basis");
    }
    {
        CInventory inventory(db, CInventory::EMode::ReadOnly);
        // Missing tables mean no related rows, not an error, and the ordinary lookup after them
        // goes on working.
        EXPECT_TRUE(inventory.RelatedWords("coffee").empty());
        EXPECT_TRUE(inventory.RelatedKeywords("coffee", 10).empty());
        EXPECT_FALSE(inventory.Lookup("coffee", 10).rows.empty());
    }
    // One row is far below a quarter of the keywords, so it is the absence of the data that makes
    // this import compute it.
    ImportRows(scratch, db, {{"coffee filter", 10}}, "one.tsv", {"en"});
    CInventory inventory(db, CInventory::EMode::ReadOnly);
    EXPECT_FALSE(inventory.RelatedWords("coffee").empty());
    EXPECT_EQ(inventory.RelatedKeywords("coffee", 10).size(), 10u);
}

TEST(RelatedTest, ComputedAtTheFirstImportThenAgainOnceAQuarterOfTheKeywordsChanged) {
    CScratch scratch;
    const std::string db = TopicInventory(scratch);
    const std::int64_t keywords = Scalar(db, "SELECT count(*) FROM keyword");
    // The basis row records how many keywords the data was computed from and how many rows were
    // staged since. Their ratio decides when it is computed again.
    EXPECT_EQ(Scalar(db, "SELECT keywords FROM related_basis"), keywords);
    EXPECT_EQ(Scalar(db, "SELECT changed FROM related_basis"), 0);
    // Two topics of new words, each below a quarter of the keywords: the first import leaves
    // the data as it was (the index is merged into, not rebuilt), the second brings the rows
    // staged since to a quarter and computes it anew.
    const Rows tea = TopicRows({{{"oolong", "matcha", "rooibos", "chamomile", "darjeeling"},
                                 {"teapot", "leaves", "infuser", "kettle", "brew"}}});
    const Rows bikes = TopicRows({{{"bmx", "tandem", "roadster", "fixie", "cruiser"},
                                   {"pedals", "saddle", "spokes", "gears", "frame"}}});
    // With 824 keywords a quarter is 206. Each new topic set has 5 heads of 35 rows, 175 in all:
    // one set stays below (700 < 824), both together pass it (1400 >= 824). These asserts fail
    // first if the word lists change enough to break that.
    ASSERT_LT(static_cast<std::int64_t>(tea.size()) * 4, keywords);
    ASSERT_GE(static_cast<std::int64_t>(tea.size() + bikes.size()) * 4, keywords);
    ImportRows(scratch, db, tea, "tea.tsv", {"en"});
    EXPECT_EQ(Scalar(db, "SELECT changed FROM related_basis"),
              static_cast<std::int64_t>(tea.size()));
    // Still the earlier number although the inventory has grown: it is the size at the last
    // computation, not the present one.
    EXPECT_EQ(Scalar(db, "SELECT keywords FROM related_basis"), keywords);
    {
        CInventory inventory(db, CInventory::EMode::ReadOnly);
        // New words stay unknown until the next computation, while the old ones keep their
        // answers.
        EXPECT_TRUE(inventory.RelatedWords("matcha").empty());
        EXPECT_FALSE(inventory.RelatedWords("latte").empty());
    }
    ImportRows(scratch, db, bikes, "bikes.tsv", {"en"});
    // Computing starts the count of changes over and takes the present number of keywords as the
    // new basis.
    EXPECT_EQ(Scalar(db, "SELECT changed FROM related_basis"), 0);
    EXPECT_EQ(Scalar(db, "SELECT keywords FROM related_basis"),
              keywords + static_cast<std::int64_t>(tea.size() + bikes.size()));
    CInventory inventory(db, CInventory::EMode::ReadOnly);
    for (const std::string head : {"matcha", "fixie"}) {
        const std::vector<SRelatedWord> words = inventory.RelatedWords(head);
        ASSERT_FALSE(words.empty()) << head;
        // The closest word to a new head must not be a head of the five old topics.
        EXPECT_EQ(TopicOf(words.front().word), nullptr) << head;
    }
}

TEST(RelatedTest, QueryRelatedPrintsRankKeywordCountAndRelatedness) {
    CScratch scratch;
    const std::string db = TopicInventory(scratch);
    const std::string out = scratch.Path("related.out");
    // Runs the real program. Error output goes to the same file, so any message would make the
    // comparison below fail.
    ASSERT_EQ(std::system((std::string(TARVELO_SUGGEST_EXE) + " --db " + db +
                           " query --related coffee > " + out + " 2>&1")
                              .c_str()),
              0);
    CInventory inventory(db, CInventory::EMode::ReadOnly);
    // The command names no limit, so its output can only match if it prints 50 rows by default.
    const std::vector<SRelatedKeyword> rows = inventory.RelatedKeywords("coffee", 50);
    std::string expected;
    char relatedness[32];
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Three decimals, as the program prints them: 0.51249 becomes 0.512.
        std::snprintf(relatedness, sizeof relatedness, "%.3f", rows[i].relatedness);
        expected += std::to_string(i + 1) + "\t" + rows[i].keyword + "\t" +
                    std::to_string(rows[i].count) + "\t" + relatedness + "\n";
    }
    std::ifstream in(out);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), expected);
    // A full 50 rows, so the comparison covers the limit and not just a short list.
    EXPECT_EQ(rows.size(), 50u);
}

// WordNet through the sample's own builders: the keywords and relations of the synsets "dog"
// belongs to and of those they link to, and the relations file as its builder writes it.
class WordnetRelationsTest : public ::testing::Test {
protected:
    // Runs a builder on the WordNet files, which must be installed in that folder, sends its
    // output to the given file and returns that file's path.
    static std::string Run(const std::string& command, const std::string& out) {
        EXPECT_EQ(std::system((command + " /usr/share/wordnet > " + out).c_str()), 0) << command;
        return out;
    }
};

TEST_F(WordnetRelationsTest, DogFindsItsSynonymsAndKindsOfDog) {
    CScratch scratch;
    const std::string relations = Run(TARVELO_WORDNET_RELATIONS_EXE, scratch.Path("relations.tsv"));
    const std::string lemmas = Run(TARVELO_WORDNET_INVENTORY_EXE, scratch.Path("lemmas.tsv"));
    // The groups of "dog", then every group they link to, then those groups' members.
    std::set<std::string> groups, near, members = {"dog"};
    // All lines are kept in memory because a member line can only be chosen once the groups near
    // "dog" are known, wherever it stands in the file.
    std::vector<std::vector<std::string>> lines;
    {
        std::ifstream in(relations);
        std::string line;
        while (std::getline(in, line)) {
            std::vector<std::string> fields;
            std::istringstream split(line);
            for (std::string field; std::getline(split, field, '\t');)
                fields.push_back(field);
            // A member line has three fields: the kind, the group and the keyword. A link has
            // four: the kind, the two groups and the relatedness.
            if (fields.size() == 3 && fields[0] == "member" && fields[2] == "dog")
                groups.insert(fields[1]);
            lines.push_back(std::move(fields));
        }
    }
    ASSERT_FALSE(groups.empty());
    near = groups;
    // Tests against the groups of "dog", not the growing set, so only groups one link away are
    // added, whatever the order of the lines.
    for (const auto& fields : lines)
        if (fields.size() == 4 && groups.count(fields[1]))
            near.insert(fields[2]);
    std::string kept;
    // Keeps the members of the near groups and the links that start at a group of "dog". Links
    // between other groups are left out.
    for (const auto& fields : lines)
        if ((fields.size() == 3 && near.count(fields[1])) ||
            (fields.size() == 4 && groups.count(fields[1]))) {
            kept += fields[0] + "\t" + fields[1] + "\t" + fields[2] +
                    (fields.size() == 4 ? "\t" + fields[3] : "") + "\n";
            // These keywords choose the lemmas to import below, so that the relations have
            // keywords in the inventory to refer to.
            if (fields.size() == 3)
                members.insert(fields[2]);
        }
    Rows rows;
    {
        std::ifstream in(lemmas);
        std::string line;
        // The first line of the lemma file is passed over; the others are keyword, tab, count.
        std::getline(in, line);
        while (std::getline(in, line)) {
            const std::size_t tab = line.find('\t');
            if (members.count(line.substr(0, tab)))
                rows.emplace_back(line.substr(0, tab), std::stoll(line.substr(tab + 1)));
        }
    }
    const std::string db = ImportRows(scratch, scratch.Path("wordnet.db"), rows, "wordnet.tsv", {"en"});
    std::istringstream file(kept);
    EXPECT_GT(LoadRelations(db, file), 20u);

    CInventory inventory(db, CInventory::EMode::ReadOnly);
    const std::vector<SRelatedKeyword> related = inventory.RelatedKeywords("dog", 1000);
    std::map<std::string, double> found;
    for (const SRelatedKeyword& row : related)
        found[row.keyword] = row.relatedness;
    // Keywords in a group with "dog" have 1.0, those one link away the link's 0.8. "frank" comes
    // from another sense of the word, so all groups of the term count.
    const struct {
        const char* keyword;
        double relatedness;
    } kExpected[] = {
        {"canis familiaris", 1.0}, {"puppy", 0.8},  {"pooch", 0.8}, {"corgi", 0.8},
        {"basenji", 0.8},          {"canine", 0.8}, {"frank", 1.0}, {"domestic animal", 0.8}};
    for (const auto& expected : kExpected) {
        // Has to come before the lookup by key, which would add a missing keyword with 0.
        ASSERT_TRUE(found.count(expected.keyword)) << expected.keyword;
        EXPECT_DOUBLE_EQ(found[expected.keyword], expected.relatedness) << expected.keyword;
    }
    for (const SRelatedKeyword& row : related)
        EXPECT_FALSE(SharesVariant(inventory, row.keyword, "dog")) << row.keyword;
    // One holds the term itself and the other is a close variant of it, so neither may be listed,
    // however WordNet relates them.
    EXPECT_FALSE(found.count("hunting dog"));
    EXPECT_FALSE(found.count("dogs"));
}

TEST_F(WordnetRelationsTest, AMalformedLineLeavesTheRelationsAsTheyWere) {
    CScratch scratch;
    const std::string db =
        ImportRows(scratch, scratch.Path("r.db"), {{"dog", 5}, {"puppy", 3}}, "r.tsv", {"en"});
    // Puts each keyword in a group of its own and links the groups, so "puppy" can reach "dog"
    // only through the link. The result counts the lines loaded.
    std::istringstream good("member\t1n\tdog\nmember\t2n\tpuppy\nlink\t1n\t2n\t0.8\n");
    EXPECT_EQ(LoadRelations(db, good), 3u);
    // In turn: a member without its keyword, a relatedness above 1, one that is no number, and an
    // unknown kind of line.
    for (const std::string bad :
         {"member\t1n\n", "link\t1n\t2n\t1.5\n", "link\t1n\t2n\tx\n", "synonym\tdog\tpuppy\n"}) {
        // A good line comes first, so a load that applied lines as it read them would already have
        // changed the relations when the bad one throws.
        std::istringstream in("member\t1n\tdog\n" + bad);
        EXPECT_THROW(LoadRelations(db, in), CInventoryError) << bad;
    }
    CInventory inventory(db, CInventory::EMode::ReadOnly);
    const std::vector<SRelatedKeyword> related = inventory.RelatedKeywords("dog", 10);
    // After four failed loads the first one still answers: "puppy" through the link with 0.8, and
    // nothing else, not even "dog" itself.
    ASSERT_EQ(related.size(), 1u);
    EXPECT_EQ(related[0].keyword, "puppy");
    EXPECT_DOUBLE_EQ(related[0].relatedness, 0.8);
}

} // namespace
