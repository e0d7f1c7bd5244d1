// Reading and writing the levels file: 111 records of 1536 bytes, no header.
#pragma once

// Reads every level whose load flag is set from the file; failures are shown.
void load_levels(const char* name);
// Writes all 111 levels after setting each level's border ring to tile 6.
void save_levels(const char* name);
