// The stand-in PC's serial ports and what is at their far ends (see machine/uart.h).
#include "machine/uart.h"

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <string>
#include <vector>

#include "machine/comkit.h"
#include "machine/comwire.h"
#include "machine/devices.h"
#include "machine/socket_look.h"
#include "machine/hayes.h"
#include "machine/machine.h"

namespace {

constexpr int64_t US_PER_SECOND = 1000000;
constexpr int64_t BITS_PER_BYTE = 10;  // start, eight data bits, stop
// With the FIFO on, the receive holding takes up to this many bytes; with it off, take_byte holds
// only one.
constexpr size_t FIFO_BYTES = 16;
// Only the last 256 characters of a modem command line are kept; the oldest is dropped first.
constexpr size_t MAX_LINE = 256;
// A Connect far end retries its connection at most once per this period, and again this long after
// the far end says Bye.
constexpr int64_t RETRY_US = US_PER_SECOND;
// A ringing modem reports RING once per period and holds the ring-indicator line on for the signal
// time at the start of each.
constexpr int64_t RING_PERIOD_US = 2 * US_PER_SECOND;
constexpr int64_t RING_SIGNAL_US = US_PER_SECOND;
constexpr int RINGS_BEFORE_NO_ANSWER = 8;
constexpr int CONNECT_WAIT_MS = 200;
constexpr uint32_t MILLION = 1000000;
// Bytes in flight to the far end are held to this, as a real line holds none at all.
constexpr size_t MAX_QUEUE = 64 * 1024;
// The largest gap a data record's two-byte delta can hold; a longer gap between bytes starts a new
// record.
constexpr uint16_t MAX_GAP_US = 0xFFFF;

// A byte with the machine microsecond at which it is due.
struct Timed {
  int64_t due_us = 0;
  uint8_t byte = 0;
};

// A non-data record from the far end, due at its arrival; call is the record's first data byte and
// rate its little-endian 32-bit rate.
struct Event {
  int64_t due_us = 0;
  ComRecord::Kind kind = ComRecord::Hello;
  uint32_t rate = 0;
  uint8_t call = 0;
};

// Command takes AT lines, Dialing waits for Answer, Busy, Bye or the give-up time, Ringing reports
// RING until answered, and Online passes data both ways.
enum class ModemState { Command, Dialing, Ringing, Online };

// One serial port: its registers, its timed queues and the state of its far end. uart_attach
// rebuilds every Port in place.
struct Port {
  bool present = false;
  int index = 0;
  uint16_t base = 0;
  // Registers.
  uint8_t ier = 0, lcr = 0, mcr = 0, scr = 0, dll = 12, dlm = 0;
  // Set from bit 0 of a write at the UART_IIR offset.
  bool fifo_on = false;
  bool overrun = false;
  // msr_status holds the lines as last seen; msr_delta latches their changes until the next MSR
  // read.
  uint8_t msr_status = 0, msr_delta = 0;
  std::deque<uint8_t> fifo;
  // Takes received bytes directly, bypassing the holding, while IER bit 0 and OUT2 are both set.
  std::function<void(uint8_t)> receiver;
  // Bytes on the way, at machine times in units of 1 / UART_CLOCK microsecond.
  int64_t tx_busy = 0, rx_busy = 0;
  std::deque<Timed> tx, rx;
  // Bytes from the far end, at the moments they reach the port. Whether the receiver takes one
  // is decided at that moment (loop-back cuts the line off), not when the socket is read, so a
  // synced run repeats.
  std::deque<Timed> from_line;
  std::deque<Event> events;
  // noise_ppm is the chance per data bit, in millionths, that the bit flips on reception.
  // noise_state is the generator state, seeded per port so runs repeat.
  uint32_t noise_ppm = 0;
  uint32_t noise_state = 1;
  // The far end.
  ComFarEnd far;
  TcpListener listener;
  TcpStream link;
  std::vector<uint8_t> in;
  // Only for a far end that is not a modem: set by a Hello, it lets data through and raises the
  // modem lines.
  bool link_up = false;
  int64_t next_attempt_us = 0;
  ComRecord outgoing;  // the data record being gathered
  // Due time of the last byte put in outgoing; each byte's delta counts from it.
  int64_t outgoing_last_us = 0;
  // What the last look at the sockets found waiting; a socket not looked at counts as ready.
  bool listener_ready = true, link_ready = true;
  // The link's connection at the last look, or 0 when there was none or it was still connecting.
  uint64_t polled_link = 0;
  // The modem.
  ModemState modem = ModemState::Command;
  std::string line;
  int64_t ring_next_us = 0, ring_end_us = 0;
  int64_t give_up_us = 0;
  // The far end's rate from its Hello or Answer; 0 when unknown.
  uint32_t peer_rate = 0;
  int auto_answer = 0;  // register S0: rings before answering by itself (0 never)
  int rings = 0;
};

struct Serial {
  Port ports[COM_PORTS];
  std::vector<PhoneBookEntry> phonebook;
  int modem_rate = DEFAULT_MODEM_RATE;
  int64_t latency_us = 0;  // under the lockstep
  SocketLook look;  // a connection started counts as a send
};

Serial& serial() {
  static Serial s;
  return s;
}

int64_t now_us() { return machine_time_us(); }

uint32_t divisor(const Port& p) { return std::max<uint32_t>(1, uint32_t(p.dll | p.dlm << 8)); }
// Length of one 10-bit byte in units of 1 / UART_CLOCK microsecond: divisor × 10 × 1,000,000.
// Divisor 12, for example, gives 120,000,000 units, which is 120,000,000 / UART_CLOCK µs.
int64_t byte_units(const Port& p) { return int64_t(divisor(p)) * BITS_PER_BYTE * US_PER_SECOND; }
// Rounds up, so a byte never counts as due before its last bit.
int64_t units_to_us(int64_t units) { return (units + UART_CLOCK - 1) / UART_CLOCK; }

// When something the far end sent at `time_us` takes effect here.
int64_t arrival(int64_t time_us) {
  const int64_t now = now_us();
  return serial().latency_us > 0 ? std::max(now, time_us + serial().latency_us) : now;
}

// Queues a received byte no sooner than `due_us`, one byte time after the one before.
void receive_at(Port& p, int64_t due_us, uint8_t byte) {
  if (p.rx.size() >= MAX_QUEUE) return;
  p.rx_busy = std::max(p.rx_busy + byte_units(p), due_us * int64_t(UART_CLOCK));
  p.rx.push_back({units_to_us(p.rx_busy), byte});
}

// Modem responses are framed in CR LF and queued as received bytes starting now, so they arrive
// one byte time apart.
void reply(Port& p, const std::string& word) {
  const std::string text = "\r\n" + word + "\r\n";
  for (char c : text) receive_at(p, now_us(), static_cast<uint8_t>(c));
}

// Makes eight draws per byte, whatever the outcome, so the generator advances the same way every
// run. Example: noise_ppm 1000 flips a bit when its draw in 0..999999 is below 1000.
uint8_t noisy(Port& p, uint8_t byte) {
  if (p.noise_ppm == 0) return byte;
  for (int bit = 0; bit < 8; ++bit) {
    p.noise_state = p.noise_state * 1103515245u + 12345u;
    const uint32_t draw = (p.noise_state >> 8) % MILLION;
    if (draw < p.noise_ppm) byte = static_cast<uint8_t>(byte ^ (1 << bit));
  }
  return byte;
}

// Records created now carry a moment just past the present, so none is older than a time
// report already sent.
void send_record(Port& p, ComRecord::Kind kind, std::vector<uint8_t> data = {}) {
  if (!p.link.is_open()) return;
  ComRecord r;
  r.kind = kind;
  r.time_us = now_us() + 1;
  r.data = std::move(data);
  std::vector<uint8_t> bytes;
  com_put_record(bytes, r);
  p.link.write(bytes);
  serial().look.sent();
}

std::vector<uint8_t> rate_bytes(uint32_t rate) {
  return {static_cast<uint8_t>(rate), static_cast<uint8_t>(rate >> 8), static_cast<uint8_t>(rate >> 16),
          static_cast<uint8_t>(rate >> 24)};
}

// Returns 0 when the record is too short; agreed_rate treats 0 as unknown.
uint32_t read_rate(const std::vector<uint8_t>& d, size_t at) {
  if (d.size() < at + 4) return 0;
  return uint32_t(d[at]) | uint32_t(d[at + 1]) << 8 | uint32_t(d[at + 2]) << 16 | uint32_t(d[at + 3]) << 24;
}

// Sends the gathered bytes as one Data record and empties it; does nothing when nothing is
// gathered.
void flush_outgoing(Port& p) {
  if (p.outgoing.data.empty()) return;
  std::vector<uint8_t> bytes;
  p.outgoing.kind = ComRecord::Data;
  com_put_record(bytes, p.outgoing);
  p.link.write(bytes);
  p.outgoing.data.clear();
  serial().look.sent();
}

// Each byte is stored as three: a two-byte little-endian delta from the previous byte's due time,
// then the byte. The record's time is its first byte's. Example: bytes due at 1000, 1087 and 1174
// give time 1000 and data 00 00 b1 57 00 b2 57 00 b3.
void send_data_byte(Port& p, const Timed& b) {
  if (!p.link.is_open()) return;
  const int64_t gap = b.due_us - p.outgoing_last_us;
  if (!p.outgoing.data.empty() && (gap < 0 || gap > MAX_GAP_US || p.outgoing.data.size() + 3 > size_t(COM_RECORD_MAX_DATA)))
    flush_outgoing(p);
  if (p.outgoing.data.empty()) {
    p.outgoing.time_us = b.due_us;
    p.outgoing_last_us = b.due_us;
  }
  // Fits in 16 bits, since a larger or negative gap flushed above and restarted at delta 0.
  const uint16_t delta = static_cast<uint16_t>(b.due_us - p.outgoing_last_us);
  p.outgoing.data.push_back(static_cast<uint8_t>(delta));
  p.outgoing.data.push_back(static_cast<uint8_t>(delta >> 8));
  p.outgoing.data.push_back(b.byte);
  p.outgoing_last_us = b.due_us;
}

// Bytes already in from_line and rx stay and are still received.
void drop_link(Port& p) {
  p.link.close();
  p.in.clear();
  p.outgoing.data.clear();
  p.link_up = false;
  p.events.clear();
}

// A null word means the modem sends no response.
void modem_hang_up(Port& p, bool tell_far_end, const char* word) {
  if (tell_far_end) send_record(p, ComRecord::Bye);
  drop_link(p);
  p.modem = ModemState::Command;
  p.ring_end_us = 0;
  if (word) reply(p, word);
}

// The lower of the two rates. Example: own 14400 and peer 9600 give CONNECT 9600; an unknown peer
// gives 14400.
uint32_t agreed_rate(const Port& p) {
  return std::min<uint32_t>(uint32_t(serial().modem_rate), p.peer_rate ? p.peer_rate : uint32_t(serial().modem_rate));
}

// When several phonebook entries share the digits, the last one is used. An unknown number answers
// NO CARRIER, and a failed connection answers BUSY.
void modem_dial(Port& p, const std::string& digits) {
  const PhoneBookEntry* entry = nullptr;
  for (const PhoneBookEntry& e : serial().phonebook)
    if (e.digits == digits) entry = &e;
  if (!entry) {
    reply(p, "NO CARRIER");
    return;
  }
  if (!p.link.connect(entry->host, entry->port, CONNECT_WAIT_MS)) {
    reply(p, "BUSY");
    return;
  }
  // A call flag of 1 comes before the rate, which is why a Hello's rate is read at offset 1.
  std::vector<uint8_t> hello = {1};
  const std::vector<uint8_t> rate = rate_bytes(uint32_t(serial().modem_rate));
  hello.insert(hello.end(), rate.begin(), rate.end());
  send_record(p, ComRecord::Hello, hello);
  // With no latency, give_up_us works out to now + 1 µs + 7 × 2 s + 1 s, that is, 15 s after
  // dialing.
  p.modem = ModemState::Dialing;
  // A second after the eighth ring began, before a ninth could.
  p.give_up_us = now_us() + 1 + serial().latency_us + (RINGS_BEFORE_NO_ANSWER - 1) * RING_PERIOD_US + RING_SIGNAL_US;
}

// Answers with our own rate; the CONNECT rate uses peer_rate as taken from the caller's Hello.
void modem_answer_call(Port& p) {
  send_record(p, ComRecord::Answer, rate_bytes(uint32_t(serial().modem_rate)));
  p.modem = ModemState::Online;
  p.ring_end_us = 0;
  reply(p, "CONNECT " + std::to_string(agreed_rate(p)));
}

// A reset clears S0 before a new S0 in the same command is applied, so the new value stays. Dial
// is accepted only in Command, and Answer only while Ringing.
void modem_command(Port& p, const std::string& text) {
  const HayesCommand c = hayes_read_command(text);
  switch (c.kind) {
    case HayesCommand::Nothing:
      return;
    case HayesCommand::Error:
      reply(p, "ERROR");
      return;
    case HayesCommand::Ok:
    case HayesCommand::Hangup:
      if (c.reset || c.kind == HayesCommand::Hangup) {
        if (p.modem != ModemState::Command) modem_hang_up(p, true, nullptr);
      }
      if (c.reset) p.auto_answer = 0;
      if (c.auto_answer >= 0) p.auto_answer = c.auto_answer;
      reply(p, "OK");
      return;
    case HayesCommand::Dial:
      if (p.modem != ModemState::Command) {
        reply(p, "ERROR");
        return;
      }
      modem_dial(p, c.digits);
      return;
    case HayesCommand::Answer:
      if (p.modem != ModemState::Ringing) {
        reply(p, "NO CARRIER");
        return;
      }
      modem_answer_call(p);
      return;
  }
}

// A byte the transmitter has sent: to the cable, or to the modem.
void transmitted(Port& p, const Timed& b) {
  if (p.far.kind != ComFarEnd::Modem) {
    if (p.link_up) send_data_byte(p, b);
    return;
  }
  switch (p.modem) {
    case ModemState::Online:
      send_data_byte(p, b);
      return;
    case ModemState::Dialing:
      modem_hang_up(p, true, "NO CARRIER");
      return;
    case ModemState::Command:
    case ModemState::Ringing:
      if (b.byte == '\r') {
        const std::string text = p.line;
        p.line.clear();
        modem_command(p, text);
      } else if (b.byte >= ' ' && b.byte < 0x7F) {
        if (p.line.size() >= MAX_LINE) p.line.erase(p.line.begin());
        p.line += static_cast<char>(b.byte);
      }
      return;
  }
}

// A Data record's bytes get times by summing the deltas from the record's time. Noise is applied
// as each byte is taken, and bytes past MAX_QUEUE are lost. Every other kind becomes an Event.
void take_record(Port& p, const ComRecord& r) {
  if (r.kind == ComRecord::Data) {
    int64_t at = r.time_us;
    for (size_t i = 0; i + 3 <= r.data.size(); i += 3) {
      at += r.data[i] | r.data[i + 1] << 8;
      if (p.from_line.size() < MAX_QUEUE) p.from_line.push_back({arrival(at), noisy(p, r.data[i + 2])});
    }
    return;
  }
  Event e;
  e.due_us = arrival(r.time_us);
  e.kind = r.kind;
  e.call = r.data.empty() ? 0 : r.data[0];
  e.rate = r.kind == ComRecord::Hello ? read_rate(r.data, 1) : read_rate(r.data, 0);
  p.events.push_back(e);
}

// A Hello with a zero call flag comes from a far end that is not a modem. An idle modem port drops
// that link; otherwise the Hello is ignored. A calling Hello starts Ringing only in Command, with
// the first RING at its arrival. A Bye while Ringing hangs up without a response.
void run_event(Port& p, const Event& e) {
  if (p.far.kind != ComFarEnd::Modem) {
    if (e.kind == ComRecord::Hello && p.link.is_open()) p.link_up = true;
    if (e.kind == ComRecord::Bye) {
      drop_link(p);
      p.next_attempt_us = now_us() + RETRY_US;
    }
    return;
  }
  switch (e.kind) {
    case ComRecord::Hello:
      // Only a modem calls a modem.
      if (!e.call) {
        if (p.modem == ModemState::Command) drop_link(p);
      } else if (p.modem == ModemState::Command) {
        p.modem = ModemState::Ringing;
        p.peer_rate = e.rate;
        p.ring_next_us = e.due_us;
        p.rings = 0;
      }
      break;
    case ComRecord::Answer:
      if (p.modem == ModemState::Dialing) {
        p.peer_rate = e.rate;
        p.modem = ModemState::Online;
        reply(p, "CONNECT " + std::to_string(agreed_rate(p)));
      }
      break;
    case ComRecord::Busy:
      if (p.modem == ModemState::Dialing) modem_hang_up(p, false, "BUSY");
      break;
    case ComRecord::Bye:
      if (p.modem == ModemState::Command) {
        drop_link(p);
      } else {
        modem_hang_up(p, false, p.modem == ModemState::Ringing ? nullptr : "NO CARRIER");
      }
      break;
    case ComRecord::Data:
      break;
  }
}

// Accepts every waiting connection, but an idle port adopts only the first. A Listen port then
// greets with a zero-flag Hello, while a Modem port waits for the caller's Hello. Any other
// connection is not kept, and a modem port first tells it Busy.
void serve_link(Port& p) {
  const int64_t now = now_us();
  // New connections.
  if (p.listener.is_open() && p.listener_ready) {
    for (int fd = p.listener.accept(); fd >= 0; fd = p.listener.accept()) {
      const bool idle = !p.link.is_open() && (p.far.kind != ComFarEnd::Modem || p.modem == ModemState::Command);
      if (idle) {
        p.link.adopt(fd);
        p.in.clear();
        if (p.far.kind == ComFarEnd::Listen) send_record(p, ComRecord::Hello, {0});
        continue;
      }
      TcpStream other;
      other.adopt(fd);
      if (p.far.kind == ComFarEnd::Modem) {
        std::vector<uint8_t> bytes;
        ComRecord busy;
        busy.kind = ComRecord::Busy;
        busy.time_us = now + 1;
        com_put_record(bytes, busy);
        other.write(bytes);
        serial().look.sent();
      }
    }
  }
  if (p.far.kind == ComFarEnd::Connect && !p.link.is_open() && now >= p.next_attempt_us) {
    p.next_attempt_us = now + RETRY_US;
    if (p.link.connect(p.far.host, p.far.port, CONNECT_WAIT_MS)) send_record(p, ComRecord::Hello, {0});
  }
  if (!p.link.is_open()) return;
  // Nothing has arrived on the link it had when the sockets were looked at.
  if (!p.link.connecting() && p.link.connection() == p.polled_link && !p.link_ready) {
    p.link.flush();
    return;
  }
  const bool was_connecting = p.link.connecting();
  bool open = p.link.read(p.in);
  // A connection still being made that fails while dialing means the far end refused it.
  if (!open && was_connecting && p.far.kind == ComFarEnd::Modem && p.modem == ModemState::Dialing) {
    modem_hang_up(p, false, "BUSY");  // refused once the connection was tried to the end
    return;
  }
  ComRecord r;
  // A negative result is a malformed stream and counts as the link closing.
  for (int got = com_take_record(p.in, r); got != 0; got = com_take_record(p.in, r)) {
    if (got < 0) {
      open = false;
      break;
    }
    take_record(p, r);
  }
  if (open) {
    p.link.flush();
    return;
  }
  // The far end has gone: what it said before still takes effect first, then it hangs up.
  p.link.close();
  p.in.clear();
  Event bye;
  bye.due_us = now;
  bye.kind = ComRecord::Bye;
  // Queued after the latest pending event, so events pop in order and run before the hang-up.
  if (!p.events.empty()) bye.due_us = std::max(bye.due_us, p.events.back().due_us);
  p.events.push_back(bye);
}

// Loop-back ties RTS to CTS, DTR to DSR, OUT1 to RI and OUT2 to DCD. A modem always shows CTS and
// DSR, adds DCD when online and RI during each ring signal.
uint8_t modem_lines(Port& p) {
  if (p.mcr & MCR_LOOP) {
    uint8_t s = 0;
    if (p.mcr & MCR_RTS) s |= MSR_CTS;
    if (p.mcr & MCR_DTR) s |= MSR_DSR;
    if (p.mcr & MCR_OUT1) s |= MSR_RI;
    if (p.mcr & MCR_OUT2) s |= MSR_DCD;
    return s;
  }
  if (p.far.kind == ComFarEnd::Modem) {
    uint8_t s = MSR_CTS | MSR_DSR;
    if (p.modem == ModemState::Online) s |= MSR_DCD;
    if (p.modem == ModemState::Ringing && now_us() < p.ring_end_us) s |= MSR_RI;
    return s;
  }
  return p.link_up ? MSR_CTS | MSR_DSR | MSR_DCD : 0;
}

// Latches the changes of the modem lines since they were last looked at.
void update_msr(Port& p) {
  const uint8_t s = modem_lines(p);
  const uint8_t changed = s ^ p.msr_status;
  if (changed & MSR_CTS) p.msr_delta |= 0x01;
  if (changed & MSR_DSR) p.msr_delta |= 0x02;
  if ((p.msr_status & MSR_RI) && !(s & MSR_RI)) p.msr_delta |= 0x04;
  if (changed & MSR_DCD) p.msr_delta |= 0x08;
  p.msr_status = s;
}

// The receiver is copied before the call so the call can replace p.receiver safely. With the
// holding full, the new byte is lost and overrun is set.
void take_byte(Port& p, uint8_t byte) {
  if (p.receiver && (p.ier & 0x01) && (p.mcr & MCR_OUT2)) {
    std::function<void(uint8_t)> receiver = p.receiver;
    receiver(byte);
    return;
  }
  if (p.fifo.size() >= (p.fifo_on ? FIFO_BYTES : 1)) {
    p.overrun = true;
    return;
  }
  p.fifo.push_back(byte);
}

// Line arrivals go to rx before transmitted bytes, and both before events, so bytes a far end sent
// before Bye are queued first. Received bytes are delivered last, which includes responses queued
// in this pump that are already due. Example: S0 = 2 answers on the second RING, 2 s after the
// first.
void pump_port(Port& p) {
  const int64_t now = now_us();
  serve_link(p);
  while (!p.from_line.empty() && p.from_line.front().due_us <= now) {
    const Timed b = p.from_line.front();
    p.from_line.pop_front();
    if (!(p.mcr & MCR_LOOP)) receive_at(p, b.due_us, b.byte);
  }
  while (!p.tx.empty() && p.tx.front().due_us <= now) {
    const Timed b = p.tx.front();
    p.tx.pop_front();
    if (p.mcr & MCR_LOOP) {
      receive_at(p, b.due_us, b.byte);
    } else {
      transmitted(p, b);
    }
  }
  while (!p.events.empty() && p.events.front().due_us <= now) {
    const Event e = p.events.front();
    p.events.pop_front();
    run_event(p, e);
  }
  if (p.far.kind == ComFarEnd::Modem) {
    if (p.modem == ModemState::Ringing && now >= p.ring_next_us) {
      reply(p, "RING");
      p.ring_end_us = p.ring_next_us + RING_SIGNAL_US;
      p.ring_next_us += RING_PERIOD_US;
      if (p.auto_answer > 0 && ++p.rings >= p.auto_answer) modem_answer_call(p);
    }
    if (p.modem == ModemState::Dialing && now >= p.give_up_us) modem_hang_up(p, true, "NO ANSWER");
  }
  flush_outgoing(p);
  p.link.flush();
  while (!p.rx.empty() && p.rx.front().due_us <= now) {
    const uint8_t byte = p.rx.front().byte;
    p.rx.pop_front();
    take_byte(p, byte);
  }
  update_msr(p);
}

// With DLAB set, offsets 0 and 1 read the divisor latch. Reading data with the holding empty gives
// 0.
uint8_t read_register(Port& p, uint16_t offset) {
  const bool dlab = p.lcr & LCR_DLAB;
  switch (offset) {
    case UART_DATA: {
      if (dlab) return p.dll;
      if (p.fifo.empty()) return 0;
      const uint8_t b = p.fifo.front();
      p.fifo.pop_front();
      return b;
    }
    case UART_IER:
      return dlab ? p.dlm : p.ier;
    case UART_IIR: {
      const uint8_t fifo_bits = p.fifo_on ? 0xC0 : 0x00;
      // Reports received data (0x04) only when IER bit 0 is set; otherwise 0x01, no interrupt
      // pending.
      if ((p.ier & 0x01) && !p.fifo.empty()) return fifo_bits | 0x04;
      return fifo_bits | 0x01;
    }
    case UART_LCR:
      return p.lcr;
    case UART_MCR:
      return p.mcr;
    case UART_LSR: {
      uint8_t s = 0;
      if (!p.fifo.empty()) s |= LSR_DATA;
      if (p.overrun) s |= LSR_OVERRUN;
      if (p.tx.empty()) s |= LSR_THR_EMPTY | LSR_IDLE;
      // Reading LSR clears the overrun.
      p.overrun = false;
      return s;
    }
    case UART_MSR: {
      update_msr(p);
      const uint8_t v = static_cast<uint8_t>(p.msr_status | p.msr_delta);
      p.msr_delta = 0;
      return v;
    }
    // The offset not handled above reads the scratch register.
    default:
      return p.scr;
  }
}

// A byte starts when the transmitter is free, or now if it is idle, and is due when its last bit
// is sent, one byte time later. When the queue is full the byte is lost.
void transmit(Port& p, uint8_t byte) {
  if (p.tx.size() >= MAX_QUEUE) return;
  p.tx_busy = std::max(p.tx_busy, now_us() * int64_t(UART_CLOCK)) + byte_units(p);
  p.tx.push_back({units_to_us(p.tx_busy), byte});
}

void write_register(Port& p, uint16_t offset, uint8_t value) {
  const bool dlab = p.lcr & LCR_DLAB;
  switch (offset) {
    case UART_DATA:
      if (dlab) {
        p.dll = value;
      } else {
        transmit(p, value);
      }
      return;
    case UART_IER:
      if (dlab) {
        p.dlm = value;
      } else {
        p.ier = value & 0x0F;
      }
      return;
    case UART_IIR: {
      const bool on = value & 0x01;
      // A write at this offset sets the FIFO. Changing the mode, or setting bit 1, empties the
      // receive holding.
      if (on != p.fifo_on || (value & 0x02)) p.fifo.clear();
      p.fifo_on = on;
      return;
    }
    case UART_LCR:
      p.lcr = value;
      return;
    case UART_MCR: {
      // Dropping DTR during a call hangs up and answers NO CARRIER.
      const bool dtr_dropped = (p.mcr & MCR_DTR) && !(value & MCR_DTR);
      p.mcr = value & 0x1F;
      if (dtr_dropped && p.far.kind == ComFarEnd::Modem &&
          (p.modem == ModemState::Dialing || p.modem == ModemState::Online)) {
        modem_hang_up(p, true, "NO CARRIER");
      }
      update_msr(p);
      return;
    }
    case UART_LSR:
    case UART_MSR:
      return;
    default:
      p.scr = value;
      return;
  }
}

}  // namespace

// Index of the present port at that base, or -1.
int uart_at(uint16_t base) {
  for (const Port& p : serial().ports)
    if (p.present && p.base == base) return p.index;
  return -1;
}

// Out-of-range ports are ignored; the port need not be present.
void uart_set_receiver(int port, std::function<void(uint8_t)> receiver) {
  if (port < 0 || port >= COM_PORTS) return;
  serial().ports[port].receiver = std::move(receiver);
}

int uart_tx_pending(int port) {
  if (port < 0 || port >= COM_PORTS) return 0;
  return static_cast<int>(serial().ports[port].tx.size());
}

// Bypasses line timing, loop-back and noise, but not the holding limits.
void uart_receive_now(int port, const uint8_t* bytes, size_t count) {
  if (port < 0 || port >= COM_PORTS || !serial().ports[port].present) return;
  Port& p = serial().ports[port];
  for (size_t i = 0; i < count; ++i) take_byte(p, bytes[i]);
}

// Releases the ports claimed earlier, then rebuilds each Port in place so all its state and
// sockets start afresh. Latency applies only under the virtual clock with IPX lockstep and a slot
// within range, and is at least 1 ms.
void uart_attach() {
  Serial& s = serial();
  comkit_reset();
  for (int i = 0; i < COM_PORTS; ++i) {
    if (s.ports[i].present) machine_release_ports(COM_BASES[i], uint16_t(COM_BASES[i] + 7));
    s.ports[i].~Port();
    new (&s.ports[i]) Port();
  }
  const MachineSettings& settings = machine_settings();
  s.modem_rate = settings.modem_rate;
  s.latency_us = 0;
  s.look = SocketLook{};
  if (settings.clock == ClockKind::Virtual && settings.ipx && settings.net_sync > 0 && settings.net_slot < settings.net_sync)
    s.latency_us = int64_t(std::max(1, settings.net_latency_ms)) * 1000;
  // A phonebook that fails to parse leaves it empty.
  if (!com_parse_phonebook(settings.phonebook, s.phonebook)) s.phonebook.clear();
  for (int i = 0; i < COM_PORTS; ++i) {
    Port& p = s.ports[i];
    // A port is present only when its far-end setting parses. A failed listen is reported, but the
    // port stays present.
    if (!com_parse_far_end(settings.com[i], p.far)) continue;
    p.present = true;
    p.index = i;
    p.base = COM_BASES[i];
    p.noise_ppm = uint32_t(std::clamp(settings.com_noise[i], 0, int(MILLION)));
    p.noise_state = 0x5E41A1u + uint32_t(i) * 7919u;
    if (p.far.kind == ComFarEnd::Listen || p.far.kind == ComFarEnd::Modem) {
      if (!p.listener.listen(p.far.host, p.far.port))
        con_printf("VD_COM%d: cannot listen on %s:%d\n", i + 1, p.far.host.c_str(), p.far.port);
    }
    machine_claim_ports(p.base, uint16_t(p.base + 7),
                        [i](uint16_t port) { return read_register(serial().ports[i], uint16_t(port & 7)); },
                        [i](uint16_t port, uint8_t v) { write_register(serial().ports[i], uint16_t(port & 7), v); });
  }
}

// Sends any gathered data, and a Bye for a modem mid-call, before closing.
void uart_detach() {
  for (Port& p : serial().ports) {
    if (p.link.is_open()) {
      flush_outgoing(p);
      if (p.far.kind == ComFarEnd::Modem && p.modem != ModemState::Command) send_record(p, ComRecord::Bye);
    }
    drop_link(p);
    p.listener.close();
  }
}

// One look, without waiting, at every port's sockets: the pump runs on each turn of a program's
// polling loop, and a failed accept or read on each would cost more than the rest of the turn.
void look_at_sockets() {
  Serial& s = serial();
  // When no look is due, every flag is false, so serve_link accepts nothing and reads only a link
  // still connecting or opened since the last look.
  const bool look = s.look.due(now_us());
  pollfd fds[2 * COM_PORTS];
  Port* owner[2 * COM_PORTS];
  bool is_listener[2 * COM_PORTS];
  nfds_t n = 0;
  for (Port& p : s.ports) {
    p.listener_ready = p.link_ready = look;
    p.polled_link = 0;
    if (!p.present) continue;
    if (p.link.is_open() && !p.link.connecting()) p.polled_link = p.link.connection();
    if (!look) continue;
    if (p.listener.is_open()) {
      fds[n] = {p.listener.fd(), POLLIN, 0};
      owner[n] = &p;
      is_listener[n++] = true;
    }
    if (p.polled_link != 0) {
      fds[n] = {p.link.fd(), POLLIN, 0};
      owner[n] = &p;
      is_listener[n++] = false;
    }
  }
  // Ports with no socket in the set keep their flags as set above.
  if (n == 0 || ::poll(fds, n, 0) < 0) return;  // on a failed look every socket counts as ready
  for (nfds_t i = 0; i < n; ++i) {
    const bool ready = fds[i].revents != 0;
    (is_listener[i] ? owner[i]->listener_ready : owner[i]->link_ready) = ready;
  }
}

// One look at the sockets, then each present port is pumped.
void uart_pump() {
  look_at_sockets();
  for (Port& p : serial().ports)
    if (p.present) pump_port(p);
}

// Forces a look now, whatever the look's schedule.
void uart_pump_fresh() {
  serial().look.force();
  uart_pump();
}
