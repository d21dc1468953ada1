// The PostgreSQL inventory's tables and the words its index arrays hold.

#include "service/src/inventory/InventoryError.h"
#include "service/src/postgres/PgSchema.h"
#include "tests/service/PgTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace tarvelo {
namespace {

// The cases fix what ends a word: a space, a full stop and a hyphen do, while +, #, & and _ stay
// inside one. Two spaces in a row give no empty word between them.
TEST(PgWords, SplitAsTheSqliteWordIndexDoes) {
    const struct {
        std::string text;
        std::vector<std::string> tokens;
    } cases[] = {
        {"coffee beans", {"coffee", "beans"}},
        {"C++ c# r&d snake_case", {"c++", "c#", "r&d", "snake_case"}},
        {"e.g. well-known", {"e", "g", "well", "known"}},
        {"Кофе  Zürich", {"Кофе", "zürich"}}, // only ASCII letters are lowered
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PgIndexWords(c.text), c.tokens) << c.text;
}

TEST(PgWords, BeginningsAreTwoToFiveCharacters) {
    // The six letters of "coffee" give beginnings of 2, 3, 4 and 5, not the whole word. "co" comes
    // from both words and is listed once.
    EXPECT_EQ(PgBeginnings({"coffee", "co"}),
              (std::vector<std::string>{"co", "cof", "coff", "coffe"}));
    // Characters are counted, not bytes: this word has four characters in eight UTF-8 bytes, so it
    // ends at its own length.
    EXPECT_EQ(PgBeginnings({"кофе"}), (std::vector<std::string>{"ко", "коф", "кофе"}));
    EXPECT_TRUE(PgBeginnings({"a"}).empty());
}

// Quotes keep a space or comma inside its item, and a quote or backslash within an item gets a
// backslash before it.
TEST(PgWords, ArraysQuoteEveryItem) {
    EXPECT_EQ(PgArray({}), "{}");
    EXPECT_EQ(PgArray({"a b", "say \"hi\"", "back\\slash", ","}),
              R"({"a b","say \"hi\"","back\\slash",","})");
}

TEST(PgSchema, ClientsStartingAtOnceMakeOneInventory) {
    REQUIRE_PG_CLUSTER();
    const std::string url = test::NewPgDatabase("schema");
    std::vector<std::thread> clients;
    // Each thread has a connection of its own, as one connection cannot run two threads' commands
    // at once. An exception leaving a thread would end the whole test program.
    for (int i = 0; i < 4; ++i)
        clients.emplace_back([&] {
            CPgConnection connection(url);
            EnsurePgSchema(connection);
        });
    for (std::thread& client : clients)
        client.join();
    CPgConnection connection(url);
    EXPECT_EQ(connection.Exec("SELECT count(*) FROM tarvelo_inventory").Int(0, 0), 1);
    // "b" goes in first and with the lower id, so neither the order of insertion nor the id can
    // put "B" first below.
    connection.Exec("INSERT INTO keyword VALUES(1, $1, 5, $2, $3)",
                    {"b", PgArray({"b"}), PgArray({})});
    connection.Exec("INSERT INTO keyword VALUES(2, $1, 5, $2, $3)",
                    {"B", PgArray({"b"}), PgArray({})});
    // Byte order, as SQLite's: "B" before "b".
    EXPECT_EQ(connection.Exec("SELECT keyword FROM keyword ORDER BY keyword LIMIT 1").Text(0, 0), "B");
}

TEST(PgSchema, ANonUtf8DatabaseIsRefusedInWords) {
    REQUIRE_PG_CLUSTER();
    CPgConnection admin(test::PgUrl("postgres"));
    // The process id keeps test programs that run at once apart; the drop clears what an earlier
    // process with the same id left.
    const std::string name = "latin1_" + std::to_string(getpid());
    admin.Exec("DROP DATABASE IF EXISTS " + name);
    // PostgreSQL takes an encoding other than the template's just from template0, and the C locale
    // goes with any encoding.
    admin.Exec("CREATE DATABASE " + name + " ENCODING 'LATIN1' LC_COLLATE 'C' LC_CTYPE 'C' "
               "TEMPLATE template0");
    CPgConnection connection(test::PgUrl(name));
    try {
        EnsurePgSchema(connection);
        ADD_FAILURE() << "a LATIN1 database was taken";
    } catch (const CInventoryError& error) {
        EXPECT_NE(std::string(error.what()).find("UTF8"), std::string::npos) << error.what();
    }
}

// Needs no cluster, so it is not skipped without one: a host that starts with a slash is a folder
// of sockets, and this one does not exist.
TEST(PgConnection, AServerThatIsNotThereIsSaidInWords) {
    try {
        CPgConnection connection("postgresql:///none?host=/nonexistent-folder&user=tarvelo");
        ADD_FAILURE() << "connected to nothing";
    } catch (const CInventoryError& error) {
        EXPECT_NE(std::string(error.what()).find("cannot connect"), std::string::npos);
    }
}

} // namespace
} // namespace tarvelo
