/* The file that vantrel-bms-bridge.exe writes inside the Falcon BMS Wine prefix and the program
 * reads: one fixed-size record, rewritten in place every 100 ms. Plain C so that the bridge
 * (a Windows program built with mingw-w64) and the program share it.
 *
 * Layout, little-endian:
 *   0    4   magic "VBMS"
 *   4    4   format version (1)
 *   8    4   sequence number, counted up by every write
 *   12   4   areas: 1 when both shared-memory areas were open for this copy, 0 when not
 *   16  130  DED text, 5 lines of 26 characters
 *   146 130  DED inverse-video marks, laid out like the text
 *   276  4   the sequence number again
 * A reader that finds the two sequence numbers different read the record while it was being
 * written and tries again on its next cycle. */
#ifndef VANTREL_BMS_BRIDGE_FORMAT_H
#define VANTREL_BMS_BRIDGE_FORMAT_H

#define VBMS_MAGIC "VBMS"
#define VBMS_VERSION 1u
#define VBMS_DED_BYTES 130u
#define VBMS_OFFSET_VERSION 4u
#define VBMS_OFFSET_SEQUENCE 8u
#define VBMS_OFFSET_AREAS 12u
#define VBMS_OFFSET_TEXT 16u
#define VBMS_OFFSET_MARKS (VBMS_OFFSET_TEXT + VBMS_DED_BYTES)
#define VBMS_OFFSET_SEQUENCE_TAIL (VBMS_OFFSET_MARKS + VBMS_DED_BYTES)
#define VBMS_RECORD_SIZE (VBMS_OFFSET_SEQUENCE_TAIL + 4u)

/* Where the DED blocks sit in the flight-data area "FalconSharedMemoryArea". */
#define VBMS_AREA_DED_TEXT 236u
#define VBMS_AREA_DED_MARKS 366u

/* The file both sides use when nothing else is configured, as Linux and as Wine (Z: drive) see it. */
#define VBMS_DEFAULT_FILE "/dev/shm/vantrel-bms"
#define VBMS_DEFAULT_FILE_WINDOWS "Z:\\dev\\shm\\vantrel-bms"

#endif
