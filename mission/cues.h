#pragma once

void Clear_Cues();
