// The stand-in modem's command reader (see machine/hayes.h).
#include "machine/hayes.h"

#include <cctype>

namespace {

constexpr size_t MAX_DIGITS = 40;

char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }
bool digit(char c) { return c >= '0' && c <= '9'; }

// The characters a dial string may hold besides digits: pauses, waits, punctuation.
bool dial_sign(char c) { return c == '-' || c == '(' || c == ')' || c == ',' || c == 'W' || c == '@' || c == '*' || c == '#' || c == '!' || c == ';'; }

}  // namespace

HayesCommand hayes_read_command(const std::string& line) {
  HayesCommand out;
  std::string text;
  for (char c : line)
    if (c != ' ' && c != '\t' && c != '\n') text += upper(c);
  // The last "AT" wins, so for "ATZ ATDT5" only "DT5" is read; the text was uppercased first, so
  // "at" matches too.
  const size_t at = text.rfind("AT");
  if (at == std::string::npos) return out;
  const std::string cmd = text.substr(at + 2);
  out.kind = HayesCommand::Ok;
  // Drops everything gathered so far, such as a reset or an S0 value, so an Error line carries no
  // other effect.
  auto error = [&] {
    out = HayesCommand{};
    out.kind = HayesCommand::Error;
    return out;
  };
  size_t i = 0;
  auto number = [&] {
    while (i < cmd.size() && digit(cmd[i])) ++i;
  };
  while (i < cmd.size()) {
    const char c = cmd[i++];
    switch (c) {
      case 'D': {
        // One T or P after D is allowed and skipped; the dial string follows it.
        if (i < cmd.size() && (cmd[i] == 'T' || cmd[i] == 'P')) ++i;
        std::string digits;
        for (; i < cmd.size(); ++i) {
          if (digit(cmd[i])) {
            // More than 40 digits in one number makes the whole line an Error; dial signs do not
            // count toward this.
            if (digits.size() >= MAX_DIGITS) return error();
            digits += cmd[i];
          } else if (!dial_sign(cmd[i])) {
            return error();
          }
        }
        // A dial string made only of signs, such as "D-,", is an Error.
        if (digits.empty()) return error();
        out.kind = HayesCommand::Dial;
        out.digits = digits;
        return out;
      }
      case 'A':
        // Whatever follows an answer is not read.
        out.kind = HayesCommand::Answer;
        return out;
      case 'H':
        // "H1" or any other nonzero digit is an Error, while "H" and "H0" hang up; further digits
        // after the first are skipped.
        if (i < cmd.size() && digit(cmd[i]) && cmd[i] != '0') return error();
        number();
        out.kind = HayesCommand::Hangup;
        break;
      case 'Z':
        number();
        out.reset = true;
        break;
      // Setting letters are accepted and ignored together with their optional number; the result
      // stays Ok.
      case 'E': case 'V': case 'Q': case 'M': case 'L': case 'X': case 'I': case 'B': case 'N': case 'W': case 'Y':
        number();
        break;
      case '&':
        // "&" needs a letter after it, as in "&F" or "&C1".
        if (i >= cmd.size() || !std::isalpha(static_cast<unsigned char>(cmd[i]))) return error();
        ++i;
        number();
        break;
      case 'S': {
        const size_t first = i;
        number();
        // "S" needs a register number and then "?" or "="; "S" alone, or "S7" at the end of the
        // line, is an Error.
        if (i == first || i >= cmd.size()) return error();
        const std::string reg = cmd.substr(first, i - first);
        if (cmd[i] == '?') {
          ++i;
        } else if (cmd[i] == '=') {
          ++i;
          const size_t value = i;
          number();
          // At most three digits, so stoi cannot overflow; 256 to 999 is then rejected below.
          if (i == value || i - value > 3) return error();
          const int v = std::stoi(cmd.substr(value, i - value));
          if (v > 255) return error();
          // Only register 0 in any zero-padded form ("S0", "S000") sets auto_answer; other
          // registers are checked but not kept.
          if (reg.find_first_not_of('0') == std::string::npos) out.auto_answer = v;
        } else {
          return error();
        }
        break;
      }
      default:
        return error();
    }
  }
  return out;
}
