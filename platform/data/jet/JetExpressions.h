// Internal to the Jet SQL translator: gives the expressions of a statement
// Jet's meaning. Operators whose SQLite meaning differs (& + - / \ Mod ^ Not
// And Or Xor Eqv Imp Like) become calls of the kx_ operator functions;
// comparisons used as values give -1 for True; text comparisons with no column
// on either side ignore case.
#pragma once

#include "platform/data/jet/JetTokens.h"

#include <vector>

namespace kx::data::jet {

// Rewrites the expressions among toks (a whole DML statement); sig holds the
// indices of the tokens that are not blanks or comments. Touches only out,
// prefix and suffix; what it cannot parse it leaves as it is.
void rewriteExpressions(std::vector<Tok>& toks, const std::vector<int>& sig);

} // namespace kx::data::jet
