// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/speech/SpeechEngines.h"

#include "components/speech/EspeakEngine.h"
#include "components/speech/FliteEngine.h"
#include "components/speech/RoutingSpeechEngine.h"
#include "components/speech/SpeechdEngine.h"

namespace lectavo {

// The espeak-ng route must come first with an empty prefix, because TRoutingSpeechEngine takes its
// first entry as the default engine. The flite and speechd engines must then match its sample
// rate.
std::unique_ptr<SpeechEngine> MakeSpeechEngines() {
    std::vector<TRoutingSpeechEngine::Route> routes;
    routes.push_back({QString(), std::make_unique<TEspeakEngine>()});
    routes.push_back({QStringLiteral("flite"), std::make_unique<TFliteEngine>()});
    routes.push_back({QStringLiteral("speechd"), std::make_unique<TSpeechdEngine>()});
    return std::make_unique<TRoutingSpeechEngine>(std::move(routes));
}

} // namespace lectavo
