#!/usr/bin/env python3
"""Writes THIRD-PARTY-NOTICES.txt of the release package: usage notices.py VERSION FILE

It names each component linked into tarvelo.exe or tarvelo-suggest.exe, the version the build
uses and its licence text; for libmicrohttpd, under the LGPL, and Hunspell, also where its
corresponding source is; then each Hunspell dictionary the package ships, with its licence and
source. With Windows line ends.

The texts are those Debian ships with the very packages the build uses (their copyright files
and /usr/share/common-licenses), so they are the licences of what is linked, word for word.
service/inventory/WORDNET-LICENSE was made by wordnet() below, from wordnet-base's.
"""

import os
import subprocess
import sys
import textwrap

DOC = "/usr/share/doc"
COMMON = "/usr/share/common-licenses"


def version(package, field="Version"):
    return subprocess.run(["dpkg-query", "-W", "-f=${%s}" % field, package],
                          capture_output=True, text=True, check=True).stdout


def source_version(package):
    """The Debian source package and version a binary package was built from."""
    name = version(package, "source:Package")
    return name, version(package, "source:Version")


def stanzas(copyright_file):
    """The paragraphs of a machine-readable Debian copyright file, as lists of lines."""
    with open(copyright_file, encoding="utf-8") as f:
        text = f.read()
    return [block.splitlines() for block in text.split("\n\n") if block.strip()]


def licence(package, name):
    """The text of the licence `name` in a package's copyright file: the body of its first
    `License: name` field that has one, continuation lines unindented and " ." made empty."""
    for block in stanzas(f"{DOC}/{package}/copyright"):
        for i, line in enumerate(block):
            if line.strip() != f"License: {name}" or i + 1 >= len(block):
                continue
            body = []
            for more in block[i + 1:]:
                if not more.startswith(" ") and not more.startswith("\t"):
                    break
                body.append("" if more.strip() == "." else more[1:])
            if body:
                return textwrap.dedent("\n".join(body)).strip("\n")
    raise SystemExit(f"notices: no text of the licence {name} in {DOC}/{package}/copyright")


def lines_between(path, first, last):
    """The lines of a file from the one that starts with `first` to the one before `last`."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    start = text.index(first)
    return text[start:text.index(last, start)].strip("\n")


def common(name):
    with open(f"{COMMON}/{name}", encoding="utf-8") as f:
        return f.read().strip("\n")


def section(title, about, *texts):
    rule = "=" * 78
    return "\n".join([rule, title, rule, ""]) + "\n\n".join((about.strip("\n"),) + texts) + "\n"


def notices(tarvelo_version):
    sqlite = source_version("libsqlite3-dev")
    mhd = source_version("libmicrohttpd-dev")
    mingw = version("mingw-w64-x86-64-dev")
    gcc = version("gcc-mingw-w64-x86-64-posix-runtime")
    gcc_exception = lines_between(f"{DOC}/gcc-mingw-w64-base/copyright",
                                  "GCC RUNTIME LIBRARY EXCEPTION", "\n\nlibquadmath")
    expat = licence("libutf8proc2", "Expat")
    parts = [f"""Tarvelo {tarvelo_version}: third-party notices

tarvelo.exe and tarvelo-suggest.exe are Tarvelo's own work, built with the GNU compilers for
Windows (mingw-w64) and linked statically: each program file also holds the parts of the
components below that it uses. Each section names the component, which program holds it, the
version this release was built from, and its licence.
"""]
    parts.append(section(
        "SQLite (in tarvelo-suggest.exe)",
        f"""SQLite, the database engine of the keyword inventories, built from the Debian source
package {sqlite[0]} {sqlite[1]}. Copyright: D. Richard Hipp and the SQLite contributors.""",
        "SQLite is in the public domain; in the words of Debian's copyright file for it:\n\n" +
        textwrap.indent(licence("libsqlite3-0", "public-domain"), "    ") +
        "\n\nSee also https://www.sqlite.org/copyright.html"))
    parts.append(section(
        "GNU libmicrohttpd (in tarvelo-suggest.exe)",
        f"""GNU libmicrohttpd {mhd[1].split('-')[0]}, the HTTP server library of the suggestion service.
Copyright (C) 2007-2021 Christian Grothoff, (C) 2015-2019 Evgeny Grin (Karlson2k),
(C) 2020 Silvio Clecio. Its file src/microhttpd/md5.c (Colin Plumb, 1993) is in the public
domain.

It is free software under the GNU Lesser General Public License, version 2.1 or (at your
option) any later version, whose text follows. You may use, change and share it under that
licence; it comes WITHOUT ANY WARRANTY.

Its corresponding source:
  - the library: the Debian source package {mhd[0]} {mhd[1]}, exactly as the build uses it,
    with Debian's patches, from Debian's archive of source packages (on Debian:
    apt-get source {mhd[0]}={mhd[1]});
  - how it is built into tarvelo-suggest.exe, so that you can link the program again with a
    library you changed: Tarvelo's own sources, whose tools/windows-libs.sh fetches, patches
    and cross-builds the library as a static library and whose `make windows` links the
    program with it. The Tarvelo developers give these sources, for this release, to anyone
    who asks, for at least three years after the release.""",
        common("LGPL-2.1")))
    parts.append(section(
        "CLI11 (in tarvelo-suggest.exe)",
        f"""CLI11 {version('libcli11-dev').split('+')[0]}, the command line parser of the suggestion service.
Copyright (c) 2017-2020 University of Cincinnati, developed by Henry Schreiner under NSF
AWARD 1414736. All rights reserved.""",
        licence("libcli11-dev", "BSD-3-clause")))
    parts.append(section(
        "utf8proc (in tarvelo-suggest.exe)",
        f"""utf8proc {version('libutf8proc-dev').split('-')[0]}, the Unicode case and accent folding of the suggestion service.
Copyright (c) 2014-2018 Steven G. Johnson, Jiahao Chen, Tony Kelman, Jonas Fonseca, and other
contributors. Copyright (c) 2009, 2013 Public Software Group e. V., Berlin, Germany.
Its Unicode data tables: Copyright (c) 1991-2007 Unicode, Inc.""",
        expat, licence("libutf8proc2", "Unicode")))
    stemmer = source_version("libstemmer-dev")
    parts.append(section(
        "Snowball's libstemmer (in tarvelo-suggest.exe)",
        f"""libstemmer {stemmer[1].split('-')[0]}, the Snowball stemming algorithms of the suggestion service,
built from the Debian source package {stemmer[0]} {stemmer[1]}. Copyright (c) 2001 Dr Martin
Porter, (c) 2004-2005 Richard Boulton, (c) 2006-2021 Olly Betts, (c) 2013 Yoshiki Shibukawa,
(c) 2020 Stephane Carrez.""",
        licence("libstemmer-dev", "BSD-3-snowball")))
    hunspell = source_version("libhunspell-dev")
    with open(f"{DOC}/libhunspell-dev/copyright", encoding="utf-8") as f:
        hunspell_terms = f.read().strip("\n")
    parts.append(section(
        "Hunspell (in tarvelo-suggest.exe)",
        f"""Hunspell {hunspell[1].split('-')[0]}, the library that reads the dictionaries below, built from the
Debian source package {hunspell[0]} {hunspell[1]} (its corresponding source; on Debian:
apt-get source {hunspell[0]}={hunspell[1]}). It is under the Mozilla Public License 1.1, the
GNU General Public License 2.0 or the GNU Lesser General Public License 2.1, at your choice;
Tarvelo uses it under the Mozilla Public License 1.1. Debian's copyright file for it, with
the text of that licence, follows.""",
        hunspell_terms))
    parts.append(section(
        "The mingw-w64 runtime (in both programs)",
        f"""The C runtime start-up and support code of mingw-w64, version {mingw.split('-')[0]}.
Copyright (c) 2009-2016 the mingw-w64 project. Most of it is under the Zope Public License
2.1; parts are in the public domain; its number formatting and conversion code (gdtoa) is
Copyright (c) 1997-2001 Lucent Technologies and (c) 2004, 2005 David M. Gay.""",
        licence("mingw-w64-x86-64-dev", "ZPL-2.1"),
        licence("mingw-w64-x86-64-dev", "Lucent"),
        licence("mingw-w64-x86-64-dev", "David-Gay")))
    parts.append(section(
        "winpthreads (in both programs)",
        """The POSIX threads library of mingw-w64, on which both programs' threads run.
Copyright (c) 2011-2016 the mingw-w64 project. Its pthread.h: Copyright (c) 2010 Lockless Inc.""",
        expat, licence("mingw-w64-x86-64-dev", "BSD-3-clause-Lockless")))
    parts.append(section(
        "The GCC runtime libraries (in both programs)",
        f"""libgcc and the GNU C++ library (libstdc++) of GCC {gcc.split('-')[0]}, which the compiler
combines with the programs. Copyright (C) the Free Software Foundation, Inc. They are under the
GNU General Public License, version 3 or later, with the GCC Runtime Library Exception,
version 3.1, which permits distributing programs compiled with GCC under terms of their own.
Its text follows.""",
        gcc_exception))
    for language, name, package in shipped_dictionaries():
        parts.append(dictionary_section(language, name, package))
    return "\n".join(parts)


# How each dictionary's licence is taken from its package's copyright file: the whole file, or
# (where one file covers a whole collection of dictionaries, as LibreOffice's does for
# hunspell-ru and hunspell-es) only the paragraph of the dictionary's own files; and the full
# text of the licence that paragraph names only by name, from /usr/share/common-licenses.
DICTIONARY_LICENCES = {
    "hunspell-ru": ("dictionaries/ru_RU/*", None, ""),
    "hunspell-de-de": (None, "GPL-2", "The text of the GNU General Public License 2 follows."),
    "hunspell-fr": (None, "MPL-2.0", "The text of the Mozilla Public License 2.0 follows."),
    "hunspell-es": ("dictionaries/es/*", "MPL-1.1",
                    "Of the three licences, Tarvelo ships it under the Mozilla Public License "
                    "1.1, whose text follows."),
    "hunspell-en-us": (None, None, ""),
}

LANGUAGES = {"ru": "Russian", "de": "German", "fr": "French", "es": "Spanish", "en": "English"}


def shipped_dictionaries():
    """(language, file name, package) of each dictionary service/dictionaries.txt lists."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "service",
                        "dictionaries.txt")
    with open(path, encoding="utf-8") as f:
        return [tuple(line.split()[:3]) for line in f if line[:1].isalpha()]


def files_paragraph(package, files):
    """The paragraph of a machine-readable copyright file whose Files: field is `files`."""
    for block in stanzas(f"{DOC}/{package}/copyright"):
        if block[0].strip() == f"Files: {files}":
            return "\n".join(block)
    raise SystemExit(f"notices: no paragraph for {files} in {DOC}/{package}/copyright")


def dictionary_section(language, name, package):
    source = source_version(package)
    files, full_licence, note = DICTIONARY_LICENCES[package]
    if files:
        terms = "Its copyright and licence, from Debian's copyright file of the package:\n\n" + \
            textwrap.indent(files_paragraph(package, files), "    ")
    else:
        with open(f"{DOC}/{package}/copyright", encoding="utf-8") as f:
            terms = "Debian's copyright file of the package:\n\n" + \
                textwrap.indent(f.read().strip("\n"), "    ")
    texts = [terms] + ([textwrap.fill(note, 92), common(full_licence)] if full_licence else [])
    return section(
        f"The {LANGUAGES.get(language, language)} dictionary (dictionaries\\{name}.aff and .dic)",
        f"""The Hunspell dictionary {name}, which tarvelo-suggest.exe reads to find the stems of
{LANGUAGES.get(language, language)} words, as the Debian package {package} {version(package)} ships it.
Its source: the Debian source package {source[0]} {source[1]} (on Debian:
apt-get source {source[0]}={source[1]}).""",
        *texts)


def wordnet():
    return ("WordNet 3.0 licence\n\n"
            "The sample inventory is made from WordNet 3.0 (Princeton University), under this "
            "licence:\n\n" + licence("wordnet-base", "WordNet3.0") + "\n")


def write_crlf(path, text):
    # newline="\r\n" turns every "\n" written into Windows' line end.
    with open(path, "w", encoding="utf-8", newline="\r\n") as f:
        f.write(text)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        raise SystemExit(__doc__.splitlines()[0])
    write_crlf(sys.argv[2], notices(sys.argv[1]))
