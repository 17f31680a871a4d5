#pragma once
// How wide the terminal is that standard error shows on, for a line that must stay one line.

namespace textparts::cli::system {

// The columns of standard error's terminal, as the terminal says now (it may have been
// resized since the last call), or else as COLUMNS says; 0 when neither tells.
int standard_error_columns();

// COLUMNS as a number of columns, or 0 when it is unset or no positive number.
int columns_from_environment();

}  // namespace textparts::cli::system
