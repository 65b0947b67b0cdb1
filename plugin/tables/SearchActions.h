// Searching and sorting table objects.
#pragma once

#include "plugin/base/ActionParams.h"

#include <cstdint>
#include <string>

namespace kx::plugin {

class TADOForm;
class TADOTableForm;

// vrnSort.
void SortAction(TADOTableForm& t, const ActionParams& p);
// vrnUnSort.
void UnSortAction(TADOTableForm& t, const ActionParams& p);
// vrnFind.
void FindAction(TADOTableForm& t, const ActionParams& p);
// vrnFindNext.
void FindNextAction(TADOTableForm& t, const ActionParams& p);

// Moves t to the next cell whose value matches: a first search takes the
// ";"-separated field names (untrimmed) and the flags (2: partial, 1: case
// ignored) and starts at the first record; a continued search goes on after
// the found cell. Reports "No matching records found." and stays put when
// nothing matches.
void FindInTable(TADOTableForm& t, const std::string& fields, const std::string& value,
                 bool firstSearch, uint8_t flags);

// Sorts t by "Field[=ASC];Field..." (descending unless the word is ASC); an
// empty text restores the natural order. Runs the after-scroll handling.
// Throws the grid's or the data set's error for a field that cannot sort.
void ApplySortText(TADOTableForm& t, const std::string& text);

} // namespace kx::plugin
