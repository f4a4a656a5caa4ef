/*
 * Wraps the sound kit. It reads the card settings from hmiset.cfg and starts the kit, the digital
 * driver, the timer and the driver's service event in that order, recording each success in
 * started so that Stop_Sound_Driver undoes exactly those. Each sample becomes one heap block, a
 * SampleRecord followed by the file's bytes, read either as a canonical WAVE or as raw 8-bit mono.
 * The start calls turn the manager's 0..100 volume and pan into kit words and hand the record to
 * the kit; later calls act on the returned handle. Freeing a record first stops every kit handle
 * still playing it.
 */
#include "media/sounddrv.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <new>

#include "machine/dosfs.h"
#include "machine/machine.h"
#include "media/sound.h"
#include "platform/bytes.h"
#include "platform/ini.h"

// Filled by Read_Sound_Config; its digital fields feed Start_Digital_Driver.
SoundDriverConfig sound_config;
DigitalDriverStart sound_driver_start;
uint16_t sound_driver = 0;
uint16_t sound_service_event = 0;
int32_t digital_sound_on = 0;
int32_t midi_sound_on = 0;
int32_t stereo_sound_driver = 0;
// Percentage that scales every volume word built by Sample_Volume_Word.
int32_t effects_volume = 100;
// While set, Start_Sample adds its pitch offset to the record's rate.
int32_t pitch_shift_on = 1;
int32_t sound_sample_bits = 0;
// Empty unless the last read failed for a reason other than the file being absent; the callers
// print it after the path.
const char* sound_config_problem = "";
const char* sample_file_problem = "";

namespace {

constexpr uint32_t TIMER_SYSTEM_RATE = 0xFF00;
constexpr size_t WAVE_HEADER_BYTES = 44;
constexpr uint32_t KIT_VOLUME_STEP = 327;
constexpr uint32_t KIT_PAN_STEP = 655;
constexpr uint32_t MONO_PAN = 0x7FFF;

// What the start-up started, so that shut-down stops exactly that, once.
struct Started {
  // Each flag is set only after its own start succeeded.
  bool kit = false, timer = false, driver = false, event = false;
};
Started started;

void undo_start() { Stop_Sound_Driver(); }

// Compares the first four bytes with RIFF, ignoring case.
bool begins_riff(const uint8_t* p, size_t size) {
  if (size < 4) return false;
  const char tag[] = "RIFF";
  for (int i = 0; i < 4; ++i) {
    if (std::toupper(p[i]) != tag[i]) return false;
  }
  return true;
}

// Pan 0..100 times 655: 0 gives 0, 50 gives 32750 and 100 gives 65500.
uint32_t stereo_pan(int pan) { return static_cast<uint32_t>(std::clamp(pan, 0, 100)) * KIT_PAN_STEP; }

}  // namespace

int Read_Sound_Config(const char* path) {
  sound_config = SoundDriverConfig{};
  sound_driver_start = DigitalDriverStart{};
  sound_config_problem = "";
  IniFile ini;
  // A file that exists but cannot be read gets a reason. An absent file leaves the reason empty,
  // which Init_Sound_Driver reports as not found.
  if (!ini_open(ini, path)) {
    if (dos_exists(path)) sound_config_problem = "cannot be read whole (unreadable, or too large for a settings file)";
    return 0;
  }
  bool digital = false, irq = false, midi = false, port = false;
  if (ini_find_section(ini, "DIGITAL")) {
    digital = true;
    ini_get_int(ini, "DeviceID", &sound_config.digital_id);
    ini_get_int(ini, "DevicePort", &sound_config.digital_port);
    ini_get_int(ini, "DeviceDMA", &sound_config.digital_dma);
    // DeviceIRQ and the MIDI DevicePort are the only keys checked; the others keep their
    // default-constructed values when absent.
    irq = ini_get_int(ini, "DeviceIRQ", &sound_config.digital_irq) != 0;
  }
  if (ini_find_section(ini, "MIDI")) {
    midi = true;
    ini_get_int(ini, "DeviceID", &sound_config.midi_id);
    port = ini_get_int(ini, "DevicePort", &sound_config.midi_port) != 0;
  }
  ini_close(ini);
  // Only the first missing piece is reported, checked in this order.
  if (!digital) sound_config_problem = "has no [DIGITAL] section";
  else if (!irq) sound_config_problem = "has no DeviceIRQ in its [DIGITAL] section";
  else if (!midi) sound_config_problem = "has no [MIDI] section";
  else if (!port) sound_config_problem = "has no DevicePort in its [MIDI] section";
  return digital && irq && midi && port ? 1 : 0;
}

void Init_Sound_Driver() {
  // Any failure to read the settings ends the program.
  if (!Read_Sound_Config("hmiset.cfg")) {
    if (sound_config_problem[0]) {
      con_printf("ERROR : 'hmiset.cfg' %s.\n", sound_config_problem);
    } else {
      con_printf("ERROR : Could not locate 'hmiset.cfg' file. Make\n");
      con_printf("        sure that you have run 'setup.exe' first.\n");
    }
    digital_sound_on = 0;
    midi_sound_on = 0;
    rtl_exit(1);
  }
  midi_sound_on = 0;
  // A driver failure is printed, but the game carries on with sound off.
  if (Start_Digital_Driver(sound_config.digital_id, sound_config.midi_id, SOUND_DRIVER_RATE) != 0) {
    con_printf("ERROR :  Could not initialize digital or MIDI driver. Make\n");
    con_printf("         sure that the .386 files are in the current\n");
    con_printf("         directory\n");
    digital_sound_on = 0;
    midi_sound_on = 0;
  }
  if (digital_sound_on) {
    for (SampleRecord*& s : sound_samples) s = nullptr;
  }
}

int Start_Digital_Driver(int32_t device_id, int32_t, uint32_t rate) {
  DigitalDriverStart& start = sound_driver_start;
  start.rate = rate;
  start.dma_buffer_size = SOUND_DMA_BUFFER_SIZE;
  start.port = sound_config.digital_port;
  start.irq = sound_config.digital_irq;
  start.dma = sound_config.digital_dma;
  // Steps are recorded as they succeed, so a later failure leaves started marking only what must
  // be stopped.
  if (kit_start(0, 0) != 0) return 1;
  started.kit = true;
  // A device id of -1 leaves sound off without trying the driver: only the timer starts, and 0 is
  // returned, so Init_Sound_Driver prints nothing.
  if (device_id == -1) {
    digital_sound_on = 0;
    midi_sound_on = 0;
    started.timer = kit_timer_start(TIMER_SYSTEM_RATE, 0) == 0;
    return 0;
  }
  start.device_id = device_id;
  if (kit_driver_start(&start, &sound_driver) != 0) {
    // No device: the kit's timer still runs, as the PC's timer does, so films keep their clock.
    started.timer = kit_timer_start(TIMER_SYSTEM_RATE, 0) == 0;
    digital_sound_on = 0;
    return 1;
  }
  started.driver = true;
  // channels is printed plus one, and any nonzero value is taken as stereo.
  con_printf("%s\nbits per sample :%u\nChannels supported :%u\n", start.name, start.bits, start.channels + 1);
  sound_sample_bits = static_cast<int32_t>(start.bits);
  stereo_sound_driver = start.channels != 0 ? 1 : 0;
  digital_sound_on = 1;
  midi_sound_on = 0;
  started.timer = kit_timer_start(TIMER_SYSTEM_RATE, 0) == 0;
  // The service event is added only once the timer runs.
  started.event = started.timer && kit_timer_add_event(SOUND_SERVICE_RATE, start.service, &sound_service_event) == 0;
  // The driver clears its ready word once its service has run; on the machine clock, so a
  // service that never comes (interrupts held off) ends in silence rather than a hang.
  int32_t since = rtl_clock();
  // Without the event the wait cannot end, so it fails at once. On a timeout or a quit request
  // everything started is undone and sound is left off.
  while (start.ready != 0) {
    if (!started.event || rtl_clock() - since > SOUND_READY_TIMEOUT_TICKS || machine_quit_requested()) {
      undo_start();
      digital_sound_on = 0;
      stereo_sound_driver = 0;
      return 1;
    }
    rtl_delay(1);
  }
  return 0;
}

void Report_Sample_Failure(const char* path) {
  if (sample_file_problem[0])
    con_printf("ERROR : Digital sample %s %s.\n", path, sample_file_problem);
  else
    con_printf("ERROR : Could not locate digital sample %s.\n", path);
}

// Prints nothing itself; callers report failure through Report_Sample_Failure, which reads
// sample_file_problem.
SampleRecord* Load_Sample_File(const char* path) {
  sample_file_problem = "";
  FILE* file = dos_fopen(path, "rb");
  if (!file) {
    if (dos_exists(path)) sample_file_problem = "cannot be opened";
    return nullptr;
  }
  long size = -1;
  // The length comes from seeking to the end; if the seek fails it stays at -1.
  if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
  if (size <= 0 || std::fseek(file, 0, SEEK_SET) != 0) {
    std::fclose(file);
    sample_file_problem = size == 0 ? "is empty" : "cannot be read (no length)";
    return nullptr;
  }
  // One allocation holds both the record and the whole file, so Free_Sample releases both with a
  // single free.
  void* block = rtl_heap_alloc(sizeof(SampleRecord) + size_t(size));
  if (!block) {
    std::fclose(file);
    con_printf("\nUnable to malloc enough memory for sound file");
    sample_file_problem = "is larger than the memory left for sounds";
    return nullptr;
  }
  SampleRecord* record = new (block) SampleRecord();
  // The file's bytes begin just past the record.
  uint8_t* bytes = reinterpret_cast<uint8_t*>(record + 1);
  size_t got = std::fread(bytes, 1, size_t(size), file);
  std::fclose(file);
  if (got != size_t(size)) {
    rtl_heap_free(block);
    sample_file_problem = "cannot be read whole";
    return nullptr;
  }
  size_t file_size = size_t(size);
  if (begins_riff(bytes, file_size)) {
    // The canonical header: nothing but the fields at their fixed places is looked at.
    if (file_size < WAVE_HEADER_BYTES) {
      rtl_heap_free(block);
      sample_file_problem = "is a WAVE file cut short in its header";
      return nullptr;
    }
    record->data = bytes + WAVE_HEADER_BYTES;
    // Fields are read at the canonical WAVE offsets: data size at 40, bits at 34, channels at 22,
    // rate at 24, with the data at 44. The length is capped to what the file holds: a header
    // claiming 100000 bytes in a 5044-byte file gives 5000.
    record->length = std::min<uint32_t>(le::get_u32(bytes + 40), uint32_t(file_size - WAVE_HEADER_BYTES));
    record->bits = le::get_u16(bytes + 34);
    record->channels = le::get_u16(bytes + 22);
    record->rate = le::get_u32(bytes + 24);
    if ((record->bits != 8 && record->bits != 16) || (record->channels != 1 && record->channels != 2) ||
        record->rate < KIT_MIN_RATE || record->rate > KIT_MAX_RATE) {
      rtl_heap_free(block);
      sample_file_problem = "is not 8 or 16 bits, mono or stereo, at a rate the sound card plays";
      return nullptr;
    }
    // 16-bit samples get format 0.
    record->format = record->bits == 8 ? SAMPLE_FORMAT_8BIT : 0;
  } else {
    // Anything not starting with RIFF plays as the whole file, taken as 8-bit mono at
    // RAW_SAMPLE_RATE.
    record->data = bytes;
    record->length = static_cast<uint32_t>(std::min<size_t>(file_size, UINT32_MAX));
    record->bits = 8;
    record->channels = 1;
    record->format = SAMPLE_FORMAT_8BIT;
    record->rate = RAW_SAMPLE_RATE;
  }
  record->pan = SAMPLE_CENTRE_PAN;
  record->volume = SAMPLE_FULL_VOLUME;
  return record;
}

// Unlike Load_Sample_File, it prints its own failure and clears the record's priority, loop and
// callback fields.
SampleRecord* Load_Sample(const char* path) {
  SampleRecord* record = Load_Sample_File(path);
  if (!record) {
    Report_Sample_Failure(path);
    return nullptr;
  }
  record->reserved[0] = record->reserved[1] = 0;
  record->priority = 0;
  record->loop_count = 0;
  record->chain_callback = nullptr;
  record->end_callback = nullptr;
  record->spare_callback = nullptr;
  record->user = 0;
  record->volume = SAMPLE_FULL_VOLUME;
  record->pan = SAMPLE_CENTRE_PAN;
  return record;
}

void Free_Sample(SampleRecord* record) {
  if (!record) return;
  // The kit reads the data while it plays: stop every handle on this record first.
  for (uint16_t h = 0; h < KIT_HANDLES; ++h) {
    if (kit_sample_record(sound_driver, h) == record) kit_sample_stop(sound_driver, h);
  }
  // Destroys and frees the block that Load_Sample_File built with placement new.
  record->~SampleRecord();
  rtl_heap_free(record);
}

void Free_All_Samples() {
  for (SampleRecord*& s : sound_samples) {
    Free_Sample(s);
    s = nullptr;
  }
}

// Example: volume 80 with effects at 100 gives v = 80 and 80*327 = 26160, placed in both 16-bit
// halves of the word; with effects at 50, v = 40 and the half is 13080.
uint32_t Sample_Volume_Word(int volume) {
  int v = std::clamp(volume, 0, 100) * std::clamp(effects_volume, 0, 100) / 100;
  uint32_t half = static_cast<uint32_t>(v) * KIT_VOLUME_STEP;
  return half << 16 | half;
}

int Start_Sample(SampleRecord* record, int volume, int pan, int pitch_offset, int priority) {
  if (!record) return -1;
  record->priority = static_cast<uint32_t>(priority);
  record->volume = Sample_Volume_Word(volume);
  // Mono drivers get MONO_PAN. Pan 100 is raised to 0xFFFF, above the 65500 that stereo_pan gives.
  record->pan = !stereo_sound_driver ? MONO_PAN : pan == 100 ? 0xFFFF : stereo_pan(pan);
  // The offset is added to the record's stored rate, so repeated starts accumulate it unless the
  // caller restores the rate first, as Play_Sound_3D does.
  if (pitch_shift_on) record->rate = static_cast<uint32_t>(int64_t(record->rate) + pitch_offset);
  record->loop_count = 0;
  return kit_sample_start(sound_driver, record);
}

int Start_Loop_Sample(SampleRecord* record, int volume, int pan, int priority) {
  // Returns -1 when sound is off or there is no record; Play_Loop_Sound_3D leaves its handle
  // inactive on any negative result.
  if (!digital_sound_on || !record) return -1;
  record->priority = static_cast<uint32_t>(priority);
  record->volume = Sample_Volume_Word(volume);
  record->pan = stereo_sound_driver ? stereo_pan(pan) : MONO_PAN;
  // Set to -1 here, where the one-shot start sets 0.
  record->loop_count = -1;
  return kit_sample_start(sound_driver, record);
}

// Pan is sent only to stereo drivers; the volume word is rebuilt with the current effects volume.
void Set_Sample_Volume_Pan(int handle, int volume, int pan) {
  if (!digital_sound_on) return;
  uint16_t h = static_cast<uint16_t>(handle);
  if (stereo_sound_driver) kit_sample_set_pan(sound_driver, h, stereo_pan(pan));
  kit_sample_set_volume(sound_driver, h, Sample_Volume_Word(volume));
}

void Stop_Sample(int handle) {
  if (!digital_sound_on) return;
  kit_sample_stop(sound_driver, static_cast<uint16_t>(handle));
}

int Sample_Done(int handle) { return kit_sample_done(sound_driver, static_cast<uint16_t>(handle)); }

// A handle counts as ours only while the kit still maps it to this record, which covers handles
// reused by later starts.
bool Sample_Plays(int handle, const SampleRecord* record) {
  return record && handle >= 0 && handle < KIT_HANDLES &&
         kit_sample_record(sound_driver, static_cast<uint16_t>(handle)) == record;
}

void Set_Effects_Volume(int percent) { effects_volume = percent; }

// Stops in the reverse order of starting and clears the flags, so a second call does nothing.
void Stop_Sound_Driver() {
  if (started.event) kit_timer_remove_event(sound_service_event);
  if (started.driver) kit_driver_stop(sound_driver, 1, 1);
  if (started.timer) kit_timer_stop(0);
  if (started.kit) kit_stop();
  started = Started{};
}

void Shutdown_Sound() {
  // Samples are freed while the driver is still up, because Free_Sample asks it which handles use
  // each record.
  if (digital_sound_on || midi_sound_on) Free_All_Samples();
  Stop_Sound_Driver();
  digital_sound_on = 0;
  midi_sound_on = 0;
}

// Stops whatever was started, then returns every global to its initial value declared above.
void sound_driver_reset() {
  Stop_Sound_Driver();
  sound_config = SoundDriverConfig{};
  sound_driver_start = DigitalDriverStart{};
  sound_driver = 0;
  sound_service_event = 0;
  digital_sound_on = 0;
  midi_sound_on = 0;
  stereo_sound_driver = 0;
  effects_volume = 100;
  pitch_shift_on = 1;
  sound_sample_bits = 0;
}
