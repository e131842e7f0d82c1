#pragma once

#include <span>

// One compiled-in (key, text) pair; both are UTF-8 literals.
struct L10nEntry
{
    const char *key;
    const char *text;
};

// The static per-language lists that L10n turns into its lookup tables on first use.
// English and Vietnamese hold every key; the others hold the subsets they translate.
namespace L10nTables {
std::span<const L10nEntry> en();
std::span<const L10nEntry> vi();
std::span<const L10nEntry> zhHans();
std::span<const L10nEntry> zhHant();
std::span<const L10nEntry> ja();
std::span<const L10nEntry> ko();
std::span<const L10nEntry> th();
std::span<const L10nEntry> id();
std::span<const L10nEntry> es();
std::span<const L10nEntry> pt();
std::span<const L10nEntry> fr();
std::span<const L10nEntry> de();
std::span<const L10nEntry> ru();
std::span<const L10nEntry> ar();
}
