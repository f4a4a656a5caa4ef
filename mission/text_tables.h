// Shared pieces of the mission folder's text tables: the count on the first line and the short
// numbers of a line.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>

namespace text_tables {

// The count carried by the first line's 8th and 9th characters; 0 when the line is shorter or
// they are not a number.
int32_t Line_Count(const char* first_line);

// Opens a table of the mission folder for its lines (null when there is none to read). A
// missing table is no table and says nothing. One that is there but cannot be read as a table
// (not a file, not text, far too long, or, when `counted`, a first line without its count)
// gets one console line naming it and sets `*unreadable`.
FILE* Open_Table(const char* name, bool counted, bool* unreadable);

// The next line into `line` (`size` bytes with the terminator); false at the end of the file.
bool Read_Line(FILE* file, char* line, int size);

// A number of 1 to 3 digits at `at`, ended by one of `ends`: true with the value and `at` moved
// onto the ending character; false (nothing moved) when the field is longer, empty or not digits.
bool Short_Number(const char* line, int& at, const char* ends, int32_t* value);

// The first line, read into `line` (`size` bytes), and the count it carries (0 when it carries
// none). A first line longer than `size` is passed over whole.
int32_t Read_Count(FILE* file, char* line, int size);

// Reads the `count` rows that follow the first line into `line` (`size` bytes), passing over
// comment lines (";"), and hands each to `row` with its number from 1. A row ends at its ';'
// (what follows on its line is passed over) and holds at least its table's first `fields`
// comma-separated fields before it. A table that ends before its count, or holds a row without
// its ';' or those fields, a row longer than its lines, or one whose numbers `row` could not
// read (it returns false), is damaged as much as one that cannot be read: the console names
// it, and the result is false (the whole rows before it have been handed on).
bool Read_Rows(FILE* file, const char* name, int32_t count, int32_t fields, char* line, int size,
               const std::function<bool(int32_t)>& row);

// Moves `at` onto the next character of `chars` (or onto the terminator).
void Skip_To(const char* line, int& at, const char* chars);

}  // namespace text_tables
