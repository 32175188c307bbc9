// The save commands: the title, thumbnail size and thumbnail name that shape a save, the slot
// saves (from a menu, or of the current moment) and the load that resumes a saved game.
#pragma once
#include <cstdint>
#include <memory>

struct TSaveHeader;
struct TSaveRecord;
class TSaveBufferSet;

// The body of a save or load in progress; null when none runs. A load holds them between its
// two steps; shutdown frees what is still held.
extern std::unique_ptr<TSaveHeader> gSaveHeader;
extern std::unique_ptr<TSaveRecord> gSaveRecord;
extern std::unique_ptr<TSaveBufferSet> gSaveBuffers;
void FreeSaveHeader();
void FreeSaveRecord();
void FreeSaveBuffers();

int32_t SetQSBTitle();           // 93: title
int32_t SetThumbnailSize();      // 94: width, height
int32_t Save();                  // 95: slot
int32_t LoadSaveData();          // 96: slot; steps Load and LoadDataSet
int32_t Load();
int32_t LoadDataSet();
int32_t SaveCurrent();           // 117: slot
int32_t SetSaveThumbnailName();  // 136: name
