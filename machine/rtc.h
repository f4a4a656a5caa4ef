// The stand-in real-time clock (ports 70h/71h) with its periodic interrupt on IRQ 8, and the
// interrupt controllers' mask registers (21h, A1h) and the slave's command port (A0h).
//
// Register A's rate field r gives the periodic rate: 32768 >> (r - 1) Hz for r of 3 and up,
// 256 Hz for 1, 128 Hz for 2, none for 0 (and none unless the divider bits 4-6 are 010b).
// With register B bit 6 set, every period sets register C bits 6 and 7 and raises IRQ 8 on
// int 70h; register C keeps bit 7 until it is read, and no new request is raised before, as
// the clock holds its interrupt line. A request reaches the handler when IRQ 8 (A1h bit 0)
// and the cascade (21h bit 2) are unmasked, the interrupt flag is set and the previous IRQ 8
// has been ended at port A0h; until then it waits. With no handler on int 70h the BIOS's own
// takes it. The master's command port 20h belongs to the keyboard controller's stand-in, which
// takes the end of interrupt there.
#pragma once

#include <cstdint>

constexpr uint16_t RTC_INDEX_PORT = 0x70;
constexpr uint16_t RTC_DATA_PORT = 0x71;
constexpr uint16_t PIC1_MASK_PORT = 0x21;
constexpr uint16_t PIC2_COMMAND_PORT = 0xA0;
constexpr uint16_t PIC2_MASK_PORT = 0xA1;
constexpr uint8_t RTC_VECTOR = 0x70;

constexpr uint8_t RTC_REGISTER_A = 0x0A;
constexpr uint8_t RTC_REGISTER_B = 0x0B;
constexpr uint8_t RTC_REGISTER_C = 0x0C;
constexpr uint8_t RTC_REGISTER_D = 0x0D;

// Power-on state, as the BIOS leaves it: 1,024 Hz selected but the periodic interrupt off,
// 24-hour mode; IRQ 8 masked at the slave controller.
constexpr uint8_t RTC_POWER_ON_A = 0x26;
constexpr uint8_t RTC_POWER_ON_B = 0x02;
constexpr uint8_t PIC1_POWER_ON_MASK = 0xB8;
constexpr uint8_t PIC2_POWER_ON_MASK = 0x9F;

// Periodic interrupts handed to the int 70h handler since the clock was attached (tests).
int64_t rtc_interrupts_delivered();
