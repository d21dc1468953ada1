// Writes the relations of the sample inventory's keywords, reproducibly, from Debian's
// wordnet-base data files, for `tarvelo-suggest relations`: each synset is a group whose lemmas
// are its members (synonyms, related with score 1), linked to the synsets its hypernym and
// hyponym pointers name, instance ones too ("@", "~", "@i", "~i"), with kLinkScore: a kind of
// a thing, or what a thing is a kind of, is close to it but not the same.
//
//   tarvelo-wordnet-relations [WORDNET_DIR] > relations.tsv    (default /usr/share/wordnet)
//
// Same input, same bytes out: synsets in the order of the files, lemmas as "_" read as a space,
// lower case, without the adjectives' position marks ("(a)").

#include <cctype>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr const char* kLinkScore = "0.8";

std::string Lemma(std::string word) {
    const std::size_t mark = word.find('(');
    if (mark != std::string::npos)
        word.erase(mark);
    for (char& ch : word)
        ch = ch == '_' ? ' ' : static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return word;
}

// A synset's group: its offset and its file's part of speech (satellites are adjectives).
std::string Group(const std::string& offset, char pos) {
    return offset + (pos == 's' ? 'a' : pos);
}

bool IsKindPointer(const std::string& symbol) {
    return symbol == "@" || symbol == "~" || symbol == "@i" || symbol == "~i";
}

// One line of a data file: "offset lex_filenum ss_type w_cnt word lex_id ... p_cnt
// symbol offset pos source/target ... | gloss".
void WriteSynset(const std::string& line, std::ostream& out) {
    std::istringstream fields(line.substr(0, line.find(" | ")));
    std::string offset, lexFile, type, wordCount;
    if (!(fields >> offset >> lexFile >> type >> wordCount) || type.empty())
        return;
    const std::string group = Group(offset, type[0]);
    std::vector<std::string> lemmas;
    for (long n = std::stol(wordCount, nullptr, 16); n > 0; --n) {
        std::string word, lexId;
        fields >> word >> lexId;
        const std::string lemma = Lemma(word);
        bool known = false;
        for (const std::string& other : lemmas)
            known = known || other == lemma;
        if (!known && !lemma.empty())
            lemmas.push_back(lemma);
    }
    for (const std::string& lemma : lemmas)
        out << "member\t" << group << '\t' << lemma << '\n';
    long pointers = 0;
    fields >> pointers;
    for (long n = 0; n < pointers; ++n) {
        std::string symbol, target, pos, sourceTarget;
        if (!(fields >> symbol >> target >> pos >> sourceTarget))
            return;
        // Lexical pointers (between two words, not "0000") are not kinds.
        if (IsKindPointer(symbol) && sourceTarget == "0000" && !pos.empty())
            out << "link\t" << group << '\t' << Group(target, pos[0]) << '\t' << kLinkScore << '\n';
    }
}

} // namespace

int main(int argc, char** argv) {
    const std::string dir = argc > 1 ? argv[1] : "/usr/share/wordnet";
    std::ios::sync_with_stdio(false);
    std::cout << "# WordNet 3.0 synsets (groups of synonyms) and their hypernyms and hyponyms\n";
    for (const char* pos : {"noun", "verb", "adj", "adv"}) {
        std::ifstream in(dir + "/data." + pos);
        if (!in) {
            std::cerr << "tarvelo-wordnet-relations: cannot read " << dir << "/data." << pos
                      << " (install wordnet-base)\n";
            return 1;
        }
        std::string line;
        while (std::getline(in, line))
            if (!line.empty() && line[0] != ' ') // the licence header lines
                WriteSynset(line, std::cout);
    }
    return 0;
}
