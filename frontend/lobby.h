// The between-missions network services every screen calls.
#pragma once

void Chat_Tick();
// Copies the background back under the multi-player status lines.
void Restore_Status_Area();
void Close_Network();
