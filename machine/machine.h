// The stand-in PC: conventional memory, the DPMI host, I/O ports, the run-time library's
// clock, random generator, heap and exit handlers, and the host back end (window or headless).
// Game code is written against these as it would be against DOS; devices register their
// ports and real-mode interrupt handlers here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "machine/netwire.h"

// ---------------------------------------------------------------------------------------------
// Conventional memory: one 1 MB arena addressed linearly (segment * 16 + offset).
constexpr uint32_t CONV_MEMORY_SIZE = 0x100000;

uint8_t* conv_memory();
// Host pointer for `size` bytes at a linear address, or null when any of them lies outside.
uint8_t* conv_ptr(uint32_t linear, uint32_t size = 1);
// Linear address of a host pointer into the arena (the pointer must lie inside it).
uint32_t conv_linear(const void* p);

// ---------------------------------------------------------------------------------------------
// Real-mode call structure of DPMI function 0300h (50 bytes, DPMI layout).
struct __attribute__((packed)) RealModeRegs {
  uint32_t edi, esi, ebp, reserved, ebx, edx, ecx, eax;
  uint16_t flags, es, ds, fs, gs, ip, cs, sp, ss;
};
static_assert(sizeof(RealModeRegs) == 50, "RealModeRegs must have the DPMI layout");

constexpr uint16_t CARRY_FLAG = 0x0001;

// Protected-mode register set for int386x. ES:EDI in a flat 32-bit program is a near
// pointer; host pointers are wider, so the pointer travels beside the registers.
struct CpuRegs {
  uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0, esi = 0, edi = 0;
  uint16_t es = 0, ds = 0;
  uint32_t cflag = 0;
  void* es_edi = nullptr;
};

inline uint16_t lo16(uint32_t r) { return static_cast<uint16_t>(r); }
inline uint8_t lo8(uint32_t r) { return static_cast<uint8_t>(r); }
inline uint8_t hi8(uint32_t r) { return static_cast<uint8_t>(r >> 8); }
inline void set_lo16(uint32_t& r, uint16_t v) { r = (r & 0xFFFF0000u) | v; }
inline void set_lo8(uint32_t& r, uint8_t v) { r = (r & 0xFFFFFF00u) | v; }
inline void set_hi8(uint32_t& r, uint8_t v) { r = (r & 0xFFFF00FFu) | (uint32_t(v) << 8); }

// A protected-mode software interrupt. 31h is the DPMI host; any other number is reflected
// to the real-mode handler that a device registered for it (none: returns unchanged).
void int386x(uint8_t intno, CpuRegs& regs);

// Devices register what stands behind a real-mode interrupt (video BIOS, mouse driver, ...).
using RealIntHandler = std::function<void(RealModeRegs&)>;
void machine_set_real_int(uint8_t intno, RealIntHandler handler);
// The multiplex interrupt 2Fh is shared: each resident driver answers its own AH (15h the CD
// extensions, 7Ah the network driver). Unclaimed functions return unchanged.
void machine_set_multiplex(uint8_t ah, RealIntHandler handler);

// DPMI host bookkeeping, for tests.
uint32_t dpmi_host_dos_free_paragraphs();
int dpmi_host_lock_count();
// A test may make the host refuse DOS allocations or locks.
void dpmi_host_fail_next_allocs(int count);
void dpmi_host_fail_next_locks(int count);
// Releases every DOS block (the extender does this when the program ends).
void dpmi_host_reset();

// Protected-mode interrupt vectors (DPMI 0204h/0205h): the handler the machine calls when
// the device raises that interrupt.
using IrqHandler = std::function<void()>;
void machine_set_pm_vector(uint8_t intno, IrqHandler handler);
IrqHandler machine_get_pm_vector(uint8_t intno);
// Called by devices: runs the installed handler for the vector on the main thread, with the
// interrupt flag clear while it runs (as through an interrupt gate).
void machine_raise_interrupt(uint8_t intno);

// The processor's interrupt flag (cli/sti). While it is clear, devices hold their interrupt
// requests; setting it again delivers what has come due.
void machine_disable_interrupts();
void machine_enable_interrupts();
bool machine_interrupts_enabled();

// Descriptors and extended memory blocks the DPMI host holds, for tests.
int dpmi_host_descriptor_count();
int dpmi_host_memory_block_count();

// ---------------------------------------------------------------------------------------------
// I/O ports. Unclaimed ports read FFh and ignore writes.
using PortReader = std::function<uint8_t(uint16_t port)>;
using PortWriter = std::function<void(uint16_t port, uint8_t value)>;
void machine_claim_ports(uint16_t first, uint16_t last, PortReader reader, PortWriter writer);
void machine_release_ports(uint16_t first, uint16_t last);

uint8_t inp(uint16_t port);
void outp(uint16_t port, uint8_t value);
uint16_t inpw(uint16_t port);
void outpw(uint16_t port, uint16_t value);

// ---------------------------------------------------------------------------------------------
// Run-time library stand-ins.
constexpr int RTL_RAND_MAX = 32767;
int rtl_rand();  // 0..32767, the same sequence on every machine
void rtl_srand(uint32_t seed);

constexpr int32_t CLOCKS_PER_SECOND = 100;
int32_t rtl_clock();                  // hundredths of a second of machine time since start
void rtl_delay(uint32_t milliseconds);  // waits (virtual clock: advances machine time)
uint32_t rtl_time_of_day();           // seconds since midnight, for seeding

// The run-time heap as the machine reports it (VD_MEMORY). The memory probes allocate here.
void* rtl_heap_alloc(size_t size);
void rtl_heap_free(void* block);
uint64_t rtl_heap_size();
uint64_t rtl_heap_free_bytes();

// The program's own data selector, and the routine that passes an interrupt on to the
// handler installed before ours. Both run inside interrupt handlers.
constexpr uint16_t PROGRAM_CODE_SELECTOR = 0x0008;
constexpr uint16_t PROGRAM_DATA_SELECTOR = 0x0010;
uint16_t getDS();
void chain_intr(const IrqHandler& previous);

// Exit handlers run in reverse order of registration by rtl_exit (and only once).
void rtl_atexit(void (*handler)());
[[noreturn]] void rtl_exit(int code);
// A harness that runs loaders over and over in one process (the fuzz targets) takes over
// the program's end: while a hook is set, rtl_exit calls it first and it must not return (it
// throws back into the harness); exit handlers and the machine are left as they are. Null
// (the default) restores the normal end.
using RtlExitHook = void (*)(int code);
void rtl_set_exit_hook(RtlExitHook hook);

// The text console: start-up lines, messages. Flushed at once so order survives crashes.
void con_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// ---------------------------------------------------------------------------------------------
// Machine time and the host back end.
enum class ClockKind { Real, Virtual };
enum class DisplayKind { Window, Headless };

struct MachineSettings {
  DisplayKind display = DisplayKind::Headless;
  ClockKind clock = ClockKind::Real;
  double quit_after = -1;     // machine seconds; < 0 never
  std::string input_script;   // path of the VD_INPUT script, empty for none
  std::string capture_dir;    // VD_CAPTURE folder, empty for none
  std::string text_log;       // VD_TEXT_LOG file of the texts drawn, empty for none
  uint64_t memory_bytes = 16u << 20;  // VD_MEMORY (megabytes)
  bool pacing = true;         // VD_PACING=off turns off the 70 Hz present pacing
  bool lcd_glasses = false;   // VD_LCD_GLASSES=1: the LCD glasses' video-BIOS extension is resident
  // VD_JOYSTICK: the host's first game controller or joystick drives the game port (and the
  // six-axis controller) in window mode (Auto), also headless (On), or never (Off).
  enum class HostJoystick { Auto, On, Off } host_joystick = HostJoystick::Auto;
  bool six_axis = false;      // VD_SIXAXIS=1: the six-axis controller's driver is resident
  // VD_TRACKER: the head tracker's driver is resident and follows the mouse while Right Ctrl
  // is held (Mouse) or only script commands (Script); None: no tracker.
  enum class Tracker { None, Mouse, Script } tracker = Tracker::None;
  // VD_SOUND: the sound card's digital driver plays stereo, one channel, or refuses to start.
  enum class Sound { Stereo, Mono, None } sound = Sound::Stereo;
  // VD_HOST_AUDIO: under the real clock the host's audio device plays the output in window
  // mode (Auto), also headless (On), or never (Off).
  enum class HostAudio { Auto, On, Off } host_audio = HostAudio::Auto;
  std::string audio_capture;  // VD_AUDIO_CAPTURE: WAV file of the sound output, empty for none
  std::string cd_folder;      // VD_CD: folder of the disc in the CD drive, empty for no drive
  char cd_drive = 'D';        // VD_CD_DRIVE: the CD drive's letter (never A)
  // The network card (machine/ipx.h): VD_IPX, VD_NET_SLOT, VD_NET_PORT_BASE, VD_NET_PEERS,
  // VD_NET_SYNC and VD_NET_LATENCY_MS.
  bool ipx = true;
  int net_slot = 0;
  int net_port_base = NET_DEFAULT_PORT_BASE;
  std::vector<std::string> net_peers;
  int net_sync = 0;
  int net_latency_ms = 20;
  // VD_NET_LOST: a text file of the packets that "net cut" and "net loss" kept from leaving or
  // arriving, one a line: "out" or "in", the machine time in ms, the packet's bytes in hex.
  std::string net_lost_log;
  // The serial ports (machine/uart.h): VD_COM1..VD_COM4 (a far end each; empty: no UART),
  // VD_COM1_NOISE..VD_COM4_NOISE (bit errors per million), VD_PHONEBOOK and VD_MODEM_RATE.
  std::string com[4];
  int com_noise[4] = {};
  std::string phonebook;
  int modem_rate = 14400;
};

// Reads the VD_* environment; problems are reported on stderr and the setting keeps its default.
MachineSettings machine_settings_from_env();
// Brings the machine up (arena, host back end). Safe to call again: later calls re-initialise.
void machine_init(const MachineSettings& settings);
// False when machine_init could not use the VD_INPUT script (missing, a folder, too large or a
// bad line; the reason is on stderr): the program ends rather than run without its input.
bool machine_input_script_ok();
void machine_shutdown();
const MachineSettings& machine_settings();

// Machine time in microseconds since machine_init.
int64_t machine_time_us();
// Advances machine time: used by waits and by frame presentation under the virtual clock.
void machine_advance_us(int64_t us);

// Pumps host events (window, keys, mouse, script) on the main thread. Cheap when called often.
void machine_pump();

// Devices that act at moments of machine time (a clock's periodic interrupt, the monitor's
// refresh). `due` gives the machine time of the device's next action (< 0: none) and `run`
// acts; `run` must move `due` on. Under the virtual clock each runs at its exact moment as
// machine time advances, in time order; under the real clock the pump runs the ones that are
// due, once each however late. machine_init drops them before attaching the devices afresh.
void machine_add_timer(std::function<int64_t()> due, std::function<void()> run);
// The machine time of the next device action, or -1 when none is due.
int64_t machine_next_timer_us();

// Shown frame: called by the video card at each presented frame. Paces to the 70 Hz refresh
// (virtual clock: advances machine time by 1/70 s).
void machine_frame_presented();
constexpr int REFRESH_HZ = 70;

// VD_TEXT_LOG: one line per drawn text, "<frame> <x> <y> <colour> <text>", where <frame> is
// the frame the text is drawn into, counted from 1 (the frames presented before it, plus one);
// a newline in the text is written as "\n". The file is started afresh by machine_init. A
// frame's lines are written out when it is presented, or at once by machine_flush_text_log (for
// a reader in the same process).
void machine_log_text(int32_t x, int32_t y, int colour, const char* text);
void machine_flush_text_log();

// The host picture: the video card hands it over in the displayed resolution, 8-bit
// indices with a 256-entry RGB palette (8 bits per component).
struct HostPicture {
  int width = 0, height = 0;
  const uint8_t* pixels = nullptr;  // width * height
  const uint8_t* rgb = nullptr;     // 768
};
void machine_show_picture(const HostPicture& picture);
// Writes the last shown picture as a PNG; returns false when there is none or it fails.
bool machine_capture(const std::string& path);

// Quit: closing the window or VD_QUIT_AFTER. The game installs a hook that leads into its
// own shut-down; until then the request is only remembered.
bool machine_quit_requested();
void machine_request_quit();
void machine_set_quit_hook(std::function<void()> hook);

// Host input as the scripts and the window deliver it; devices subscribe.
struct HostInputEvent {
  enum Kind { Key, Text, MouseMove, MouseButton } kind = Key;
  int key = 0;          // host key code (SDL keycode) for Key
  int scancode = 0;     // host scan code (SDL scancode) for Key
  bool down = false;    // Key and MouseButton
  int dx = 0, dy = 0;   // MouseMove
  int button = 0;       // 0 left, 1 right, 2 middle
  std::string text;     // Text
};
using HostInputListener = std::function<void(const HostInputEvent&)>;
void machine_set_input_listener(HostInputListener listener);
// The window holds the host mouse in relative mode (while it has focus) or gives it back.
// Returns true when the window now holds it; always false headless.
bool machine_set_mouse_capture(bool on);

// Parses an input script line by line; returns false and sets `error` ("line N: ...") on the
// first bad line.
struct ScriptCommand {
  double at = 0;  // machine seconds
  enum Kind { Key, Type, MouseMove, MouseButton, Capture, Device } kind = Key;
  int scancode = 0, key = 0;
  bool down = false;
  int dx = 0, dy = 0, button = 0;
  std::string text;  // Type text, capture name, or a device command (machine/controllers.h)
};
bool parse_input_script(const std::string& text, std::vector<ScriptCommand>& out, std::string& error);
