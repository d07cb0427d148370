// The program's guardian: started by Tonmira at launch, it turns off the
// notes Tonmira left sounding on a synth on the sequencer once Tonmira is
// gone without doing so (killed, crashed). An executable of its own, whose
// name is not the program's, so that what kills Tonmira by name leaves it.
#include <mmsystem/guardian.h>

int main()
{
    return guardianMain(makeSequencerReach());
}
