#pragma once

// Resource numbers, shared by quarvell.rc and the code.
#define QUARVELL_ICON 1
#define QUARVELL_GLYPH 2
#define QUARVELL_GLYPH_DISABLED 3
