// The stand-in modem's command reader: what one command line (the bytes before its CR) asks.
// The command is what follows the last "AT" (either case) of the line; blanks are skipped. A
// line without "AT" asks nothing.
#pragma once

#include <string>

struct HayesCommand {
  enum Kind {
    Nothing,  // no "AT" on the line
    Ok,       // settings, "Z", an empty command: answered "OK"
    Error,    // a malformed command: "ERROR"
    Dial,     // "D", "DT", "DP" with a number: `digits` holds its digits
    Answer,   // "A"
    Hangup,   // "H" or "H0"
  } kind = Nothing;
  bool reset = false;  // the command holds a "Z"
  int auto_answer = -1;  // "S0=n": answer by itself on the n-th ring (0 never); -1 unchanged
  std::string digits;
};

HayesCommand hayes_read_command(const std::string& line);
