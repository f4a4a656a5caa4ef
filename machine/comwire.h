// What the stand-in serial ports put on the host's network: a port's far end is a TCP stream
// (127.0.0.1 unless a setting names another address) carrying records
//   0     kind (ComRecord::Kind)
//   1-8   the sender's machine time in microseconds (int64, little-endian)
//   9-10  the length of what follows (u16, at most COM_RECORD_MAX_DATA)
// Data records hold their bytes as (u16 microseconds after the previous byte, the byte) pairs,
// the first counted from the record's time, so the far end can keep each byte's moment.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr int COM_RECORD_HEADER = 11;
constexpr int COM_RECORD_MAX_DATA = 3 * 1024;

struct ComRecord {
  enum Kind : uint8_t {
    Hello = 0,   // a cable end or a caller: u8 0 cable, 1 call; u32 the modem's rate
    Data = 1,    // bytes with their moments
    Answer = 2,  // the called modem answered: u32 its rate
    Busy = 3,    // the called modem is in a call already
    Bye = 4,     // the far end hangs up
  };
  Kind kind = Hello;
  int64_t time_us = 0;
  std::vector<uint8_t> data;
};

void com_put_record(std::vector<uint8_t>& out, const ComRecord& r);
// Takes the first whole record off the front of `in`: 1 taken, 0 not all there yet, -1 the
// stream holds no record (an unknown kind or a length beyond the limit).
int com_take_record(std::vector<uint8_t>& in, ComRecord& r);

// "listen:[<address>:]<port>", "connect:<host>:<port>" or "modem:[<address>:]<port>", with
// dotted IPv4 addresses and ports 1..65535.
struct ComFarEnd {
  enum Kind { None, Listen, Connect, Modem } kind = None;
  std::string host;  // listening: 127.0.0.1 unless given
  int port = 0;
};
bool com_parse_far_end(const std::string& text, ComFarEnd& out);

// VD_PHONEBOOK: "<number>=<host>:<port>" entries separated by commas; the number's digits are
// its key. False when an entry is malformed.
struct PhoneBookEntry {
  std::string digits;
  std::string host;
  int port = 0;
};
bool com_parse_phonebook(const std::string& text, std::vector<PhoneBookEntry>& out);

// One TCP stream, non-blocking. A write that the host cannot take at once waits in a buffer.
class TcpStream {
 public:
  TcpStream() = default;
  TcpStream(const TcpStream&) = delete;
  TcpStream& operator=(const TcpStream&) = delete;
  ~TcpStream() { close(); }
  // Starts a connection; false when it is refused at once. `wait_ms` of real time is given to a
  // connection that is still under way.
  bool connect(const std::string& host, int port, int wait_ms);
  void adopt(int fd);
  void close();
  bool is_open() const { return fd_ >= 0; }
  // A connection under way: 1 made, 0 still under way, -1 failed (closed).
  int finish_connect();
  bool connecting() const { return connecting_; }
  void write(const std::vector<uint8_t>& bytes);
  void flush();
  // Appends what has arrived to `in`; false once the far end has closed (or failed).
  bool read(std::vector<uint8_t>& in);
  int fd() const { return fd_; }
  // Counts the connections this stream has had, to tell one from the next on the same descriptor.
  uint64_t connection() const { return connection_; }

 private:
  int fd_ = -1;
  uint64_t connection_ = 0;
  bool connecting_ = false;
  std::vector<uint8_t> out_;
};

class TcpListener {
 public:
  TcpListener() = default;
  TcpListener(const TcpListener&) = delete;
  TcpListener& operator=(const TcpListener&) = delete;
  ~TcpListener() { close(); }
  bool listen(const std::string& host, int port);
  void close();
  bool is_open() const { return fd_ >= 0; }
  // A waiting connection's descriptor, or -1.
  int accept();
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};
