#pragma once

#include <memory>

class SoundBuffer;
class SoundEffect;
class SoundFile;
class SoundSource;

using SoundBufferPtr = std::shared_ptr<SoundBuffer>;
using SoundEffectPtr = std::shared_ptr<SoundEffect>;
using SoundFilePtr = std::shared_ptr<SoundFile>;
using SoundSourcePtr = std::shared_ptr<SoundSource>;
