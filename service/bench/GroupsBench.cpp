// Groups and questions over every match of a common word (up to kMaxCsvRows, as query
// --groups and --questions walk them), each beside the plain walk of the same term in the same
// run. The generated inventory asks nothing, so a copy of it gets keywords with question
// words: questions ("how to kalo ...") and keywords whose question word asks nothing there
// ("kalo can ..."), which the index yields as candidates and IsQuestion turns down.

#include "service/bench/GroupsBench.h"

#include "service/src/http/SearchPage.h"
#include "service/src/inventory/Groups.h"
#include "service/src/inventory/Import.h"
#include "service/src/inventory/Inventory.h"
#include "service/src/text/Questions.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

namespace tarvelo {
namespace {

constexpr int kRounds = 5;
constexpr int kQuestionsPerWord = 500; // and as many keywords whose question word asks nothing

double Millis(const std::function<void()>& run) {
    std::vector<double> times;
    for (int round = 0; round < kRounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        run();
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

std::string WithQuestions(const std::string& dir, const std::string& db,
                          const std::vector<std::string>& common) {
    const std::string copy = dir + "/groups.db", tsv = dir + "/questions.tsv";
    std::filesystem::copy_file(db, copy, std::filesystem::copy_options::overwrite_existing);
    std::mt19937 random(20261219);
    const char* const asking[] = {"how to", "what is", "why does", "can i", "where to buy"};
    const char* const notAsking[] = {"can", "is", "do", "what"};
    std::ofstream out(tsv, std::ios::trunc);
    out << "Keyword\tAvg. monthly searches\n";
    for (std::size_t w = 0; w < common.size(); ++w)
        for (int k = 0; k < kQuestionsPerWord; ++k) {
            const std::string other =
                common[(w + 1 + random() % (common.size() - 1)) % common.size()];
            out << asking[k % 5] << " " << common[w] << " " << other << " q" << k << "\t"
                << 1 + random() % 50000 << "\n";
            out << common[w] << " " << other << " " << notAsking[k % 4] << " n" << k << "\t"
                << 1 + random() % 50000 << "\n";
        }
    out.close();
    SImportOptions options;
    options.progress = SImportOptions::EProgress::Never;
    ImportFiles(copy, {tsv}, options, nullptr);
    return copy;
}

} // namespace

void GroupsAndQuestions(const std::string& dir, const std::string& db,
                        const std::vector<std::string>& common) {
    const std::string copy = WithQuestions(dir, db, common);
    CInventory inventory(copy, CInventory::EMode::ReadOnly);
    std::printf("%-12s %8s %10s %10s %8s | %9s %10s %8s %14s\n", "walk (ms)", "matches", "plain",
                "groups", "x plain", "questions", "question", "x plain", "IsQuestion x");
    double plainSum = 0, groupsSum = 0, questionsSum = 0, checkedSum = 0;
    for (const std::string& term : common) {
        std::size_t matches = 0, questions = 0;
        const double plain = Millis([&] {
            matches = inventory.WalkMatches(term, {}, kMaxCsvRows, [](const SMatch&) {}).rows;
        });
        std::size_t groupCount = 0;
        const double grouped = Millis([&] {
            CGroups groups(term, inventory.Variants());
            inventory.WalkMatches(term, {}, kMaxCsvRows,
                                  [&](const SMatch& match) { groups.Add(match); });
            groupCount = groups.Top(20).size();
        });
        SWalkFilter asking;
        asking.questionsOnly = true;
        const double walked = Millis([&] {
            questions = inventory.WalkMatches(term, asking, kMaxCsvRows, [](const SMatch&) {}).rows;
        });
        // Without the index's narrowing: every match of the plain walk asked IsQuestion.
        const double checked = Millis([&] {
            inventory.WalkMatches(term, {}, kMaxCsvRows,
                                  [](const SMatch& match) { (void)IsQuestion(match.keyword); });
        });
        plainSum += plain;
        groupsSum += grouped;
        questionsSum += walked;
        checkedSum += checked;
        std::printf("%-12s %8zu %10.1f %10.1f %8.2f | %9zu %10.1f %8.2f %14.2f\n", term.c_str(),
                    matches, plain, grouped, grouped / plain, questions, walked, walked / plain,
                    checked / plain);
        (void)groupCount;
    }
    std::printf("all %zu terms: groups %.2f x the plain walk; questions walk %.2f x; a plain walk "
                "asking IsQuestion of every match %.2f x\n",
                common.size(), groupsSum / plainSum, questionsSum / plainSum,
                checkedSum / plainSum);
}

} // namespace tarvelo
