#pragma once

#include <QRandomGenerator>
#include <QString>
#include <cstddef>

namespace tavrell::setup {

// The words generated offices are made of: common first names, surnames,
// streets and towns, and company names put together from two words, so that
// no real person or firm is meant. The sample office and the benchmarks'
// office data draw on the same lists.
namespace SampleNames {

extern const char* const Surnames[60];
/// Men's and women's names by turns: a man's at every even index.
extern const char* const FirstNames[20];
extern const char* const CompanyWords[12];
extern const char* const CompanyKinds[6];
extern const char* const PersonTypes[4];
extern const char* const Streets[24];
/// "Town|ST|zip prefix": the town, its state and the first three digits of its zip codes.
extern const char* const Towns[12];

/// The salute of someone called `first` (one of `FirstNames`) for a draw of
/// 0 to 3: "Mr." for a man, "Mrs." or "Ms." for a woman, "Dr." for either
/// at a draw of 3.
QString saluteFor(const QString& first, quint32 draw);

/// One word of `words`, drawn by `rng`.
template <std::size_t N>
QString pick(QRandomGenerator& rng, const char* const (&words)[N])
{
    return QString::fromLatin1(words[rng.bounded(quint32(N))]);
}

} // namespace SampleNames

} // namespace tavrell::setup
