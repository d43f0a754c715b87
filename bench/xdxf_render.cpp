// xdxf-render: the time and memory of turning one XDXF field into HTML, for
// fields of a chosen shape. A developer tool; not installed.
//
//   xdxf-render SHAPE COUNT [TIMES]
//
// SHAPE is one of
//   ordinary    an article of the usual kind (headword, transcription,
//               numbered senses with abbreviations, translations, examples,
//               comments, a colour and cross-references), COUNT of them
//               one after the other in one field;
//   siblings    COUNT sibling elements <k>x</k>;
//   attributes  one element with COUNT attributes;
//   nested      COUNT cross-references nested around one word;
//   file        the field is the file named by COUNT.
// The field is converted TIMES times (1 when not given). The program prints
// the field's size, the output's size, the seconds per conversion and the
// peak resident size on standard error; run it under /usr/bin/time -v for
// more. The conversion's echo of its input goes to standard output: send
// it to /dev/null.

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "formats/xdxf2html.h"

namespace {

std::string ordinaryArticle(int n) {
    std::string s =
        "<k>house</k>\n <tr>haʊs</tr>\n<abr>n.</abr> <c c=\"darkgreen\">(pl. houses)</c>\n";
    s += " 1. <dtrn>Haus</dtrn>, <dtrn>Gebäude</dtrn> <co>(building)</co>\n";
    s += "  <ex>a house of " + std::to_string(n) + " rooms — ein Haus mit Zimmern</ex>\n";
    s += " 2. <abr>fig.</abr> <dtrn>Familie</dtrn>; <ex>the House of Windsor</ex>\n";
    s += " <i>see also</i> <kref>home</kref>, <kref>household</kref>; <rref>house.wav</rref>\n";
    return s;
}

std::string field(std::string const& shape, char const* count) {
    long const n = std::strtol(count, nullptr, 10);
    std::string s;
    if (shape == "ordinary") {
        for (long i = 0; i < n; ++i)
            s += ordinaryArticle(int(i));
    } else if (shape == "siblings") {
        for (long i = 0; i < n; ++i)
            s += "<k>x</k>";
    } else if (shape == "attributes") {
        s = "<nu";
        for (long i = 0; i < n; ++i)
            s += " a" + std::to_string(i) + "=\"1\"";
        s += ">x</nu>";
    } else if (shape == "nested") {
        for (long i = 0; i < n; ++i)
            s += "<kref>";
        s += "word";
        for (long i = 0; i < n; ++i)
            s += "</kref>";
    } else if (shape == "file") {
        std::ifstream in(count, std::ios::binary);
        s.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } else {
        std::fprintf(stderr, "unknown shape %s\n", shape.c_str());
        std::exit(2);
    }
    return s;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: xdxf-render ordinary|siblings|attributes|nested|file COUNT [TIMES]\n");
        return 2;
    }
    std::string const in = field(argv[1], argv[2]);
    int const times = argc > 3 ? std::atoi(argv[3]) : 1;

    size_t outSize = 0;
    auto const start = std::chrono::steady_clock::now();
    for (int i = 0; i < times; ++i)
        outSize = Xdxf2Html::convert(in).size();
    std::chrono::duration<double> const took = std::chrono::steady_clock::now() - start;

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::fprintf(stderr, "field %zu bytes, output %zu bytes, %.4f s per conversion, peak %ld MB\n",
                 in.size(), outSize, took.count() / times, usage.ru_maxrss / 1024);
    return 0;
}
