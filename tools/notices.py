#!/usr/bin/env python3
"""Writes THIRD-PARTY-NOTICES.txt of the release package: usage notices.py VERSION FILE

It names each component linked into tarvelo.exe or tarvelo-suggest.exe, the version the build
uses and its licence text; for libmicrohttpd, under the LGPL, also where its corresponding
source is. With Windows line ends.

The texts are those Debian ships with the very packages the build uses (their copyright files
and /usr/share/common-licenses), so they are the licences of what is linked, word for word.
service/inventory/WORDNET-LICENSE was made by wordnet() below, from wordnet-base's.
"""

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
    return "\n".join(parts)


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
