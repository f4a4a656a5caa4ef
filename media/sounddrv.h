// The sound driver layer: the card settings of "hmiset.cfg", the sound kit's digital driver
// with its 120 Hz service, sample files, and the game's volume and pan scales (0..100) in the
// kit's units.
#pragma once

#include <cstdint>

#include "machine/soundkit.h"

constexpr uint32_t SOUND_DRIVER_RATE = 22050;
constexpr uint32_t SOUND_SERVICE_RATE = 120;
constexpr uint32_t SOUND_DMA_BUFFER_SIZE = 0x1000;
constexpr uint32_t SAMPLE_FULL_VOLUME = 0x7FFF7FFF;
constexpr uint32_t SAMPLE_CENTRE_PAN = 0x8000;
constexpr uint32_t SAMPLE_FORMAT_8BIT = 0x8000;
constexpr uint32_t RAW_SAMPLE_RATE = 11025;
// The start-up wait for the driver's first service gives up after this (clock ticks).
constexpr int32_t SOUND_READY_TIMEOUT_TICKS = 100;

struct SoundDriverConfig {
  int32_t digital_id = 0, digital_port = 0, digital_dma = 0, digital_irq = 0;
  int32_t midi_id = 0, midi_port = 0;
};

extern SoundDriverConfig sound_config;
extern DigitalDriverStart sound_driver_start;
extern uint16_t sound_driver;         // the digital driver's handle (the movie player's too)
extern uint16_t sound_service_event;
extern int32_t digital_sound_on;
extern int32_t midi_sound_on;  // always 0: no MIDI driver is started
extern int32_t stereo_sound_driver;
extern int32_t effects_volume;  // percent
extern int32_t pitch_shift_on;
extern int32_t sound_sample_bits;  // the driver's bits per sample, for the game options

// Reads "hmiset.cfg"-style settings; 1 when the file has both sections, "DeviceIRQ" in the
// first and "DevicePort" in the second, else 0.
int Read_Sound_Config(const char* path);
// Why the last Read_Sound_Config refused a file that exists ("has no [MIDI] section"); empty
// when it was read or is missing.
extern const char* sound_config_problem;
// Reads "hmiset.cfg" (a missing or incomplete file ends the program with code 1) and starts
// the digital driver; a refused start leaves the game silent.
void Init_Sound_Driver();
// 0 when running or with no device (id -1), 1 when the kit or driver refused or the driver's
// service never ran. The MIDI id is not used.
int Start_Digital_Driver(int32_t device_id, int32_t midi_id, uint32_t rate);

// A sample file (RIFF WAVE, or raw 8-bit mono at 11025 Hz) in one allocation with its record;
// null when it is missing, unreadable, damaged or too large for memory.
SampleRecord* Load_Sample_File(const char* path);
// Why the last Load_Sample_File refused a file that exists ("is empty"); empty when the file
// was loaded or is missing.
extern const char* sample_file_problem;
// The console line for a sample that did not load: what is wrong with it, or that it is missing.
void Report_Sample_Failure(const char* path);
// As Load_Sample_File, printing the failure, with the play fields reset.
SampleRecord* Load_Sample(const char* path);
// Stops whatever plays the record, then frees it.
void Free_Sample(SampleRecord* record);
// Frees every sample the sound manager holds.
void Free_All_Samples();

// The game's volume (0..100, times the effects volume) as the kit's volume word, and its pan.
uint32_t Sample_Volume_Word(int volume);
int Start_Sample(SampleRecord* record, int volume, int pan, int pitch_offset, int priority);  // handle or -1
// Handle, or -1 when sound is off or the kit refuses.
int Start_Loop_Sample(SampleRecord* record, int volume, int pan, int priority);
void Set_Sample_Volume_Pan(int handle, int volume, int pan);
void Stop_Sample(int handle);
int Sample_Done(int handle);
// True while the handle plays this record.
bool Sample_Plays(int handle, const SampleRecord* record);
void Set_Effects_Volume(int percent);

// Stops what the start-up started, once: the service event, the driver, the timer system,
// the kit.
void Stop_Sound_Driver();
// Frees every loaded sample and stops the driver.
void Shutdown_Sound();
// Back to the start state: the driver stopped, the settings and options as at program start.
void sound_driver_reset();
