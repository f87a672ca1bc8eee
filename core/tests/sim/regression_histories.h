#pragma once

// Shortest histories of faults the simulation found, kept so that each stays mended whatever
// later changes do to the seeds' plans.

#include <string>
#include <utility>
#include <vector>

#include "sim/sync_history.h"

namespace quillet::sim {

inline std::vector<std::pair<std::string, Plan>> regressionHistories() {
    using Form = HostPcModel::PullForm;
    return {
        // A person deleted on one device reaches the other as a record of only the deleted
        // columns; the device that has the person must delete it too.
        {"bare tombstone of a stored row",
         {2, Form::changeLog, 0,
          {{1, StepKind::createPerson, 1u, 60},
           {1, StepKind::sync, 2u, 60},
           {0, StepKind::sync, 3u, 60},
           {1, StepKind::deletePerson, 4u, 60}}}},
        // A relink tombstones a link with a record that leaves out its item and person.
        {"bare tombstone of a link",
         {5, Form::changeLog, 0.1,
          {{1, StepKind::createGoal, 11494349795192724045u, 94},
           {1, StepKind::createItem, 4951618985558881704u, 76},
           {1, StepKind::relink, 16350859679950309625u, 4}}}},
        // Two devices link one item to one goal before either has the other's link: the Host PC
        // keeps both live, and each device used to keep the other's and drop its own unseen.
        {"two devices link one pair at once",
         {5, Form::latestRecords, 0.1,
          {{4, StepKind::createGoal, 1932576449861386030u, 93},
           {3, StepKind::createItem, 876283239154626094u, 114},
           {4, StepKind::sync, 16314701206385683787u, 22},
           {3, StepKind::sync, 15491533083387216927u, 96},
           {0, StepKind::sync, 14146262785546307719u, 18},
           {1, StepKind::sync, 636833652319134470u, 86},
           {0, StepKind::relink, 11230204261163237978u, 32},
           {1, StepKind::relink, 3085959469794491710u, 90}}}},
        // A pull hands a device its own links' history back: the replayed creation of a link it
        // had removed pushed aside its live link of the same pair, unseen by the Host PC.
        {"replayed creation of a removed link",
         {5, Form::changeLog, 0.1,
          {{4, StepKind::createPerson, 8833624879243975235u, 38},
           {4, StepKind::createItem, 14793172101465990747u, 7},
           {4, StepKind::createPerson, 2459055661385798714u, 62},
           {4, StepKind::relink, 6582918675699986081u, 81},
           {4, StepKind::relink, 4203158002436493894u, 3},
           {4, StepKind::sync, 6365526451695227192u, 102},
           {4, StepKind::relink, 6275952335224543329u, 7}}}},
        // Two devices edit a file while a third removes it: the edits are never uploaded, and the
        // device whose edit the Host PC's record does not name kept its own hash for good.
        {"edits of a removed file",
         {4, Form::latestRecords, 0.1,
          {{3, StepKind::createItem, 2253623117587694819u, 97},
           {3, StepKind::addFile, 4235140424777720985u, 11},
           {3, StepKind::sync, 2893968699383397058u, 7},
           {3, StepKind::editFile, 12906830305022003239u, 68},
           {1, StepKind::sync, 10458177723426093051u, 117},
           {0, StepKind::sync, 13305230540269761596u, 2},
           {0, StepKind::previewFile, 7311280288247345319u, 49},
           {0, StepKind::editFile, 5077759675931753050u, 79},
           {1, StepKind::deleteFile, 10848996744505338936u, 63},
           {1, StepKind::sync, 16175273972421628615u, 42}}}},
        // An edit's hash reaches the Host PC, its upload fails and the file is removed: the Host
        // PC's record names bytes it never got, and a device that fetched the older bytes says so.
        {"removed file whose record names bytes never uploaded",
         {2, Form::changeLog, 0.1,
          {{0, StepKind::createItem, 8485861359299145527u, 11},
           {1, StepKind::createItem, 1519273869014617142u, 0},
           {1, StepKind::addFile, 2724991848203777158u, 117},
           {1, StepKind::addFile, 13727894907393681234u, 90},
           {1, StepKind::sync, 7189417417088405568u, 39},
           {0, StepKind::addFile, 6687600733460581393u, 4},
           {0, StepKind::sync, 15618325682906067873u, 71},
           {1, StepKind::editFile, 15288107659056250252u, 51},
           {1, StepKind::sync, 3326661305405615753u, 34},
           {1, StepKind::addFile, 8583989207842790679u, 12},
           {1, StepKind::addFile, 32923647368927300u, 94},
           {0, StepKind::sync, 10775439987934239877u, 22},
           {1, StepKind::deleteFile, 1195298704057551085u, 37},
           {0, StepKind::addFile, 10723751387834038370u, 46},
           {0, StepKind::previewFile, 1431099924806058482u, 103}}}},
        // An edit's upload meets other bytes on the Host PC and its reply is lost: the Host PC
        // keeps its bytes and writes them into the record again, which the device, still waiting
        // to upload, sets aside; then the file is removed and no later record names them again.
        {"removed file after an upload conflict whose reply was lost",
         {2, Form::changeLog, 0.1,
          {{0, StepKind::createItem, 1449234233511535602u, 31},
           {0, StepKind::addFile, 17142665735237308383u, 85},
           {0, StepKind::sync, 5590631012563375238u, 114},
           {0, StepKind::editFile, 12893987018151302065u, 32},
           {0, StepKind::sync, 8909961746399117437u, 92},
           {0, StepKind::deleteFile, 12428854401841210326u, 84}}}},
        {"removed file after an upload conflict, two files",
         {2, Form::changeLog, 0.1,
          {{1, StepKind::createItem, 10981954932797155880u, 24},
           {1, StepKind::addFile, 3133407817140140021u, 115},
           {1, StepKind::addFile, 3330443885927794910u, 64},
           {1, StepKind::sync, 9058044440908693711u, 6},
           {1, StepKind::editFile, 7419753902233439676u, 109},
           {1, StepKind::sync, 16775367403611384785u, 95},
           {1, StepKind::deleteFile, 18231064619264789382u, 37},
           {1, StepKind::deleteFile, 3901707279097394377u, 62}}}},
        // An item edited after it was made comes in a later small page than its link to a
        // person: the others used to skip the link for good.
        {"a link pulled a page before its item",
         {5, Form::latestRecords, 0.15,
          {{2, StepKind::createItem, 10202509044913452964u, 31}, {2, StepKind::editItem, 10416034198817303475u, 71}},
          7, 4571899278148261439u}},
        // A creation is pushed but the pull after it fails, so the file never learns the Host PC's
        // sequence; the title is edited, the items and the outbox are damaged and recovered (the
        // item comes back from the search index), and a change waits: the title must still go.
        {"edit of an item pushed but never pulled, recovered from the index",
         {5, Form::changeLog, 0.15,
          {{4, StepKind::createItem, 8593044285814438105u, 114},
           {4, StepKind::sync, 1204214024213414120u, 51},
           {4, StepKind::editItem, 4762410631373747240u, 33},
           {4, StepKind::recover, 11859307235891312525u, 68},
           {4, StepKind::setStatus, 11196552203660049860u, 100}},
          7,
          9170482015417633511u}},
        // The same amid other creations and a removal pushed before the failed pull, with the item's
        // row read from the recovered file.
        {"edit of an item pushed among others but never pulled, recovered",
         {2, Form::changeLog, 0.15,
          {{0, StepKind::createItem, 8485394189048655521u, 110},
           {0, StepKind::createItem, 1169005418944889993u, 10},
           {0, StepKind::deleteItem, 16292636487509762794u, 90},
           {0, StepKind::createItem, 15307681849031658238u, 78},
           {0, StepKind::createItem, 13038356744296291667u, 88},
           {0, StepKind::sync, 2774431477652157792u, 86},
           {0, StepKind::editItem, 7938099763817296039u, 4},
           {0, StepKind::recover, 17328675180875707158u, 15},
           {0, StepKind::setDate, 16208571955582837620u, 27}},
          7,
          6154455480546750474u}},
        // A comparison's push lands but its reply is lost; a person is then removed with its link,
        // and a second recovery loses that removal's waiting changes. The link's live version on the
        // Host PC is this device's own, newer than its last pull: the removal must still go, as no
        // device ever brings a link back live.
        {"link removed after a comparison whose push reply was lost",
         {2, Form::changeLog, 0.15,
          {{0, StepKind::createItem, 4987154592666276557u, 0},
           {0, StepKind::createItem, 3635148216074763426u, 15},
           {0, StepKind::createItem, 10324905921070947861u, 80},
           {0, StepKind::setDate, 9570227460806439871u, 16},
           {0, StepKind::createGoal, 15412573323901847833u, 3},
           {0, StepKind::sync, 9403398554526971922u, 2},
           {0, StepKind::createItem, 15148531654111636268u, 13},
           {0, StepKind::recover, 16358678869999585096u, 63},
           {0, StepKind::sync, 1060508615015225559u, 50},
           {0, StepKind::deletePerson, 13374763423077610079u, 19},
           {0, StepKind::recover, 6492480802265510629u, 24}},
          7,
          6205809875212700321u}},
        // A removal pushed, a restore waiting, then two recoveries: the sync state's, then the
        // item's row. The item is back from the search index with no last pull to judge the Host
        // PC's removal by, which names no writer: it stands.
        {"restore waiting through two recoveries, the item back from the index",
         {2, Form::changeLog, 0.15,
          {{0, StepKind::createItem, 5189849220308578904u, 53},
           {0, StepKind::deleteItem, 9288374099737354145u, 20},
           {0, StepKind::sync, 642227998699564233u, 108},
           {0, StepKind::restoreItem, 16278665225813885889u, 54},
           {0, StepKind::recover, 811704000847670015u, 33},
           {0, StepKind::recover, 13026146716275889090u, 66}},
          7,
          17430102005178128612u}},
        // A recovery marks the file for a comparison; a second one, of a file whose latest pages are
        // still in its log, finds the outbox whole. The mark must come through it.
        {"mark through a second recovery that finds the outbox whole",
         {2, Form::latestRecords, 0.15,
          {{1, StepKind::createItem, 14919529965526500758u, 97},
           {1, StepKind::recover, 5528736012119843553u, 41},
           {1, StepKind::renamePerson, 12529931527943144289u, 23},
           {1, StepKind::recover, 7854057602058106017u, 12}},
          7,
          13407804850023706320u}},
        // An edit of a file whose upload failed, then the file removed, after a recovery: the pull
        // from the beginning passes over the record's live versions again, and the edit the
        // removal gave up must not take their place.
        {"file edit given up by its removal, pulled again from the beginning",
         {2, Form::changeLog, 0.15,
          {{0, StepKind::createItem, 8965687950631264845u, 6},
           {1, StepKind::sync, 1548838626271220320u, 119},
           {0, StepKind::sync, 13999707867264460241u, 13},
           {0, StepKind::sync, 7074425355738050827u, 72},
           {1, StepKind::createItem, 9390240320507299957u, 53},
           {0, StepKind::createItem, 14325465484333115636u, 60},
           {1, StepKind::createGoal, 6430126564825328440u, 87},
           {1, StepKind::addFile, 5479695846709210377u, 90},
           {0, StepKind::createPerson, 12087498255507356147u, 79},
           {1, StepKind::createItem, 7080690585655479359u, 85},
           {0, StepKind::sync, 3668446956957305981u, 53},
           {1, StepKind::createItem, 5734186844992561062u, 27},
           {1, StepKind::editItem, 440523570707635065u, 9},
           {0, StepKind::setDate, 4405332573029870928u, 103},
           {0, StepKind::createItem, 4790268026690530284u, 115},
           {1, StepKind::renameGoal, 4255177822952522038u, 13},
           {1, StepKind::editItem, 6947620122446783569u, 44},
           {1, StepKind::createItem, 14952753750818968741u, 20},
           {0, StepKind::addFile, 4280373069804202345u, 58},
           {1, StepKind::sync, 3996815489954675118u, 71},
           {1, StepKind::recover, 17259300038178858289u, 19},
           {0, StepKind::sync, 8736103776736891039u, 118},
           {0, StepKind::createItem, 11459598987043711372u, 32},
           {0, StepKind::sync, 8649355929137190646u, 98},
           {0, StepKind::sync, 15539205408271132710u, 9},
           {1, StepKind::editFile, 10855713475240956708u, 80},
           {1, StepKind::addFile, 4324594915564432235u, 96},
           {1, StepKind::sync, 3227487185826832981u, 68},
           {1, StepKind::recover, 18289814536278495528u, 91},
           {1, StepKind::editFile, 13451293566349607788u, 51},
           {1, StepKind::deleteFile, 2718952379192091487u, 41}},
          7,
          17808629787999189037u}},
        // A recovery that finds nothing to compare, then one that does: the second judges the file
        // by the last pull before the first, so a body edited here still goes.
        {"edit through a recovery that finds nothing, then one that compares",
         {2, Form::latestRecords, 0.15,
          {{0, StepKind::createItem, 3828244033526722137u, 18},
           {0, StepKind::createItem, 6410558618008435803u, 108},
           {1, StepKind::createItem, 11638698191006276378u, 110},
           {0, StepKind::createItem, 1044610131833937277u, 60},
           {0, StepKind::sync, 14426975315788294564u, 46},
           {1, StepKind::createItem, 9974901112390689879u, 73},
           {1, StepKind::sync, 8262786664421573801u, 75},
           {1, StepKind::createItem, 1694228269176527588u, 96},
           {1, StepKind::editItem, 2498150810063072663u, 5},
           {1, StepKind::createItem, 6141496823341078768u, 78},
           {1, StepKind::recover, 16436805025018847136u, 47},
           {1, StepKind::recover, 16350723690598726319u, 89},
           {1, StepKind::deleteItem, 1545080224292936067u, 10}},
          7,
          13550890334681524686u}},
        // A push the Host PC applied with its reply lost, then a recovery that renews the device:
        // the waiting creations must not go again over a link another device removed since.
        {"creations applied before a recovery that renews the device",
         {4, Form::changeLog, 0.15,
          {{2, StepKind::createGoal, 14263535599114905255u, 63},
           {1, StepKind::createPerson, 17609253781620192753u, 17},
           {1, StepKind::createItem, 8651141750952811665u, 28},
           {1, StepKind::sync, 17434968792706898314u, 21},
           {2, StepKind::sync, 3913047982116220556u, 30},
           {2, StepKind::relink, 15099735874854951440u, 48},
           {2, StepKind::sync, 4244022543421714038u, 100},
           {1, StepKind::createItem, 8179508358095969414u, 40},
           {1, StepKind::editItem, 6851999318188569641u, 102},
           {1, StepKind::recover, 14551593816433595151u, 22}}}},
        // A file edited after a recovery, then a second recovery loses the file's record with its
        // removed item: the edit's hash must not reach the Host PC without its bytes.
        {"file edit whose record a second recovery loses",
         {2, Form::changeLog, 0.15,
          {{0, StepKind::createItem, 14123697638093941668u, 16},
           {1, StepKind::createItem, 5155135527704109030u, 109},
           {0, StepKind::createItem, 15531119127865659257u, 19},
           {1, StepKind::addFile, 13394973611257252714u, 106},
           {0, StepKind::createItem, 17392752241143348506u, 101},
           {0, StepKind::createItem, 16575256180759754211u, 40},
           {1, StepKind::addFile, 2508226320117890837u, 115},
           {0, StepKind::createItem, 16338649741363948920u, 50},
           {1, StepKind::createItem, 15805375365089185280u, 33},
           {0, StepKind::createItem, 15968652258553418814u, 6},
           {1, StepKind::sync, 17201073052105899440u, 114},
           {0, StepKind::createItem, 12363815380236959404u, 89},
           {0, StepKind::sync, 11517885286740461998u, 74},
           {0, StepKind::deleteFile, 2632113837528380394u, 47},
           {1, StepKind::deleteItem, 1118506467505515803u, 105},
           {1, StepKind::recover, 7971656627808909419u, 67},
           {1, StepKind::editFile, 15639978456331048281u, 41},
           {1, StepKind::recover, 1715957347116408294u, 21},
           {0, StepKind::previewFile, 7583527831107504656u, 69}}}},
        // An item back from the search index goes as new in a comparison whose reply is lost, is
        // edited, and comes back from the index again: the Host PC's version names this device as
        // its writer, so the edit still goes.
        {"item sent as new from the index, edited, back from the index again",
         {2, Form::latestRecords, 0.15,
          {{1, StepKind::createItem, 15696310976888899569u, 2},
           {1, StepKind::sync, 14140741871420370126u, 59},
           {0, StepKind::createItem, 1440249571171463690u, 81},
           {1, StepKind::sync, 6620388084075431562u, 19},
           {0, StepKind::createItem, 15988832519227451847u, 25},
           {0, StepKind::createGoal, 13532873554408794450u, 2},
           {1, StepKind::sync, 8810600702787619661u, 36},
           {0, StepKind::sync, 328588800443837041u, 110},
           {0, StepKind::createGoal, 18396599225009936212u, 118},
           {0, StepKind::createItem, 13335689509045158636u, 40},
           {0, StepKind::recover, 17536023182385633168u, 26},
           {0, StepKind::sync, 11337988983939324185u, 87},
           {0, StepKind::deleteItem, 2283389694830696198u, 32},
           {0, StepKind::editItem, 8058928946679177174u, 34},
           {0, StepKind::recover, 11272764485651069804u, 12},
           {0, StepKind::setStatus, 2325083857335073486u, 94}},
          7,
          6505070647216843649u}},
        // A body edited after a recovery that lost the sync state, then a second recovery brings
        // the item back from the search index with a title edit waiting: the waiting patch names
        // only the title, so the body is kept beside the Host PC's version.
        {"body edit through two recoveries, a title edit waiting",
         {2, Form::latestRecords, 0.15,
          {{0, StepKind::createItem, 13018586971957459117u, 58},
           {0, StepKind::createItem, 10529739827012960738u, 61},
           {0, StepKind::sync, 7178993576864238886u, 99},
           {1, StepKind::sync, 7659126640670976174u, 58},
           {1, StepKind::recover, 2448574251669672035u, 60},
           {1, StepKind::editItem, 17740993606880298823u, 17},
           {1, StepKind::recover, 6168033793943031809u, 34},
           {1, StepKind::editItem, 10670490244388383463u, 113}}}},
        // A file's edit whose record reached the Host PC with the reply lost and the bytes not sent,
        // then its item removed and a recovery loses the item's row: the file comes back with its
        // edit, and the bytes follow the record.
        {"file edit sent without its bytes, its removed item lost",
         {4, Form::latestRecords, 0.15,
          {{0, StepKind::createItem, 14838337884415092283u, 7},
           {0, StepKind::addFile, 15131984810137618623u, 93},
           {0, StepKind::sync, 763693618516243103u, 117},
           {0, StepKind::editFile, 7373439119649766743u, 93},
           {0, StepKind::sync, 13087115056776073445u, 21},
           {0, StepKind::deleteItem, 5416776751633335302u, 71},
           {0, StepKind::recover, 12852852931063876219u, 41}}}},
        // The same where another device removed the item and the upload timed out.
        {"file edit whose upload timed out, its item removed elsewhere and lost",
         {2, Form::changeLog, 0.15,
          {{1, StepKind::createItem, 8177266971720350217u, 1},
           {1, StepKind::createItem, 5345974942600430697u, 94},
           {1, StepKind::sync, 15913889132866593285u, 46},
           {1, StepKind::deleteItem, 6415787133225797779u, 76},
           {0, StepKind::sync, 15022983210302033164u, 81},
           {0, StepKind::deleteItem, 4113426470080637087u, 6},
           {1, StepKind::addFile, 15103116854303198886u, 13},
           {1, StepKind::sync, 15850356399477502720u, 43},
           {0, StepKind::sync, 14294289669227187662u, 76},
           {1, StepKind::editFile, 3420659396086625141u, 64},
           {1, StepKind::sync, 14198893003799476214u, 21},
           {1, StepKind::recover, 3100805590357902581u, 67}}}},
        // A file in use whose every page but the first is in its log, one of them lost with a
        // flipped byte and written by no later commit: the pages after it are read all the same.
        {"log frame of a page past the file's end flipped",
         {5, Form::latestRecords, 0.15, {{0, StepKind::recover, 759105833543827976u, 119}}, 7,
          6857509560925372874u}},
    };
}

} // namespace quillet::sim
