// Writes the sample inventory of tarvelo-suggest as TSV, reproducibly, from Debian's
// wordnet-base: every lemma of the four index files (words and multi-word collocations,
// "_" read as a space), with the count WordNet ships for it: the sum, over all its senses,
// of the sense-tagged corpus counts in cntlist.rev (0 when none of its senses was tagged).
//
//   tarvelo-wordnet-inventory [WORDNET_DIR] > wordnet.tsv    (default /usr/share/wordnet)
//
// Same input, same bytes out: rows sorted by keyword, no dates.

#include <cstdint>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

namespace {

std::string Lemma(std::string text) {
    for (char& ch : text)
        if (ch == '_')
            ch = ' ';
    return text;
}

} // namespace

int main(int argc, char** argv) {
    const std::string dir = argc > 1 ? argv[1] : "/usr/share/wordnet";
    std::map<std::string, std::int64_t> counts;
    for (const char* pos : {"noun", "verb", "adj", "adv"}) {
        std::ifstream in(dir + "/index." + pos);
        if (!in) {
            std::cerr << "tarvelo-wordnet-inventory: cannot read " << dir << "/index." << pos
                      << " (install wordnet-base)\n";
            return 1;
        }
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == ' ') // the licence header lines
                continue;
            counts.emplace(Lemma(line.substr(0, line.find(' '))), 0);
        }
    }
    std::ifstream in(dir + "/cntlist.rev");
    if (!in) {
        std::cerr << "tarvelo-wordnet-inventory: cannot read " << dir << "/cntlist.rev\n";
        return 1;
    }
    std::string line;
    while (std::getline(in, line)) {
        // sense_key sense_number tag_cnt; the sense key begins with "lemma%".
        std::istringstream fields(line);
        std::string senseKey;
        long senseNumber = 0;
        std::int64_t tagCount = 0;
        if (!(fields >> senseKey >> senseNumber >> tagCount))
            continue;
        const auto it = counts.find(Lemma(senseKey.substr(0, senseKey.find('%'))));
        if (it != counts.end())
            it->second += tagCount;
    }
    std::ios::sync_with_stdio(false);
    std::cout << "Keyword\tCount\n";
    for (const auto& [keyword, count] : counts)
        std::cout << keyword << '\t' << count << '\n';
    return 0;
}
