// What the instruction set lacks: random numbers, string comparison, cutting, joining, measuring
// and formatting, the local date and time, clearing the variables, and creating the input.
#pragma once
#include <cstdint>

int32_t GetRandomNumber();           // 104: range, int variable
int32_t CompareStrings();            // 105: text A, text B, flag
int32_t ClearVariables();            // 114
int32_t GetSubString();              // 115: unit, start, length, text, string variable
int32_t ConcatStrings();             // 116: text A, text B, string variable
int32_t GetLocalDateTime();          // 118: month, day, weekday, hour, minute, second variables
int32_t IntToString();               // 123: number, string variable, full width, width, padding
int32_t CreateDirectInputManager();  // 126
int32_t GetStringLength();           // 130: text, unit, int variable
