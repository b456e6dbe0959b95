// Bitmap: a small image class (placeholder until the bitmap lands).
#pragma once
