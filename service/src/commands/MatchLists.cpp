// The query command's lists of groups and questions: walks over every match, printed as they come.

#include "service/src/commands/MatchLists.h"

#include "service/src/http/SearchPage.h"
#include "service/src/inventory/Groups.h"
#include "service/src/inventory/Inventory.h"
#include "service/src/inventory/OpenInventory.h"

#include <iostream>
#include <limits>

namespace tarvelo {
namespace {

// Says on standard error where a walk stopped before the last match.
void SayWhereItStopped(const SMatchWalk& walk) {
    // The two limits are told apart, and both may be reported. They go to standard error, so the
    // tab-separated list on standard output holds nothing but rows when it is piped on.
    if (walk.more)
        std::cerr << "tarvelo-suggest: more than " << GroupDigits(kMaxCsvRows)
                  << " keywords match; the list is of the first " << GroupDigits(kMaxCsvRows)
                  << "\n";
    if (walk.cutShort)
        std::cerr << "tarvelo-suggest: the walk stopped after " << GroupDigits(kMaxWalkTurnedDown)
                  << " candidates it had to leave out; keywords ranked below them are not "
                     "counted\n";
}

int Failed(const std::exception& error) {
    std::cerr << "tarvelo-suggest: " << error.what() << "\n";
    return 1;
}

} // namespace

int PrintGroups(const std::string& dbPath, const std::string& termUtf8) {
    try {
        const std::unique_ptr<CInventory> opened =
            OpenInventory(dbPath, CInventory::EMode::ReadOnly);
        CInventory& inventory = *opened;
        CGroups groups(termUtf8, inventory.Variants());
        // The walk hands over one match at a time and groups adds it up. Nothing is printed until
        // the walk ends, because a later match can still raise a sum. With more than kMaxCsvRows
        // matches the sums are of the first ones only.
        const SMatchWalk walk = inventory.WalkMatches(
            termUtf8, {}, kMaxCsvRows, [&](const SMatch& match) { groups.Add(match); });
        // The largest size_t asks Top for the groups without a limit.
        for (const SGroup& group : groups.Top(std::numeric_limits<std::size_t>::max()))
            std::cout << group.word << "\t" << group.keywords << "\t" << group.count << "\n";
        SayWhereItStopped(walk);
        return 0;
    } catch (const std::exception& error) {
        return Failed(error);
    }
}

int PrintQuestions(const std::string& dbPath, const std::string& termUtf8) {
    try {
        const std::unique_ptr<CInventory> opened =
            OpenInventory(dbPath, CInventory::EMode::ReadOnly);
        CInventory& inventory = *opened;
        SWalkFilter questions;
        questions.questionsOnly = true;
        // Here each question is printed as the walk finds it and none is kept in memory. An error
        // halfway therefore comes after rows already written, and status 1 tells that the list is
        // not whole.
        const SMatchWalk walk =
            inventory.WalkMatches(termUtf8, questions, kMaxCsvRows, [](const SMatch& match) {
                std::cout << match.keyword << "\t" << match.count << "\n";
            });
        SayWhereItStopped(walk);
        return 0;
    } catch (const std::exception& error) {
        return Failed(error);
    }
}

} // namespace tarvelo
