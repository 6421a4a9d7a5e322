/*
 * Checks the conversions between geodetic latitude and the conformal, authalic, rectifying,
 * geocentric, parametric and isometric latitudes on an ellipsoid given by its Moduli. The same
 * quantities are reached by several paths: a series for small flattening, tables built for the arc
 * and the isometric latitude, and closed forms, integrals or iterations elsewhere. The tests hold
 * these paths against high-precision reference rows, against each other and against GeographicLib.
 * Angles are radians and lengths are in units of the equatorial radius, so results from the
 * library are scaled before they are compared.
 */
#include "AuxiliaryLatitude.h"

#include <GeographicLib/Ellipsoid.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Transcendental.h"

namespace {

constexpr double kWGS84InverseFlattening = 298.257223563;

// The first modulus is the eccentricity and the second the axis ratio b/a, so their squares sum to
// 1: (2 - f)f + (1 - f)^2 = 1. For WGS 84 they are about 0.0818 and 0.9966; f = 0 gives 0 and 1,
// the sphere.
Moduli ModuliOfFlattening(double f) { return Moduli(std::sqrt((2.0 - f) * f), 1.0 - f); }

const Moduli kWGS84 = ModuliOfFlattening(1.0 / kWGS84InverseFlattening);
// GeographicLib takes and returns degrees, so this factor appears on both sides of the comparisons
// with it.
constexpr double kDeg = vrm::pi / 180.0;

// Units in the last place between two doubles of one sign (0 counts with either).
double UlpDistance(double a, double b) {
  // Also catches 0 against -0 and equal infinities, for which the quotient below would have no
  // use; callers that care about the sign of zero test signbit themselves.
  if (a == b) return 0;
  // The unit is the gap just above |b|, so b should be the reference value. For b = 1 the gap is
  // 2.2e-16, and the double just below 1 is then only half a unit away.
  return std::fabs(a - b) / (std::nextafter(std::fabs(b), vrm::Infinity) - std::fabs(b));
}

struct RectifyingRow {
  // Index into kRectifyingFlattening, so the order of that array and the numbers in the rows must
  // change together.
  int ellipsoid;
  // The same x serves in two roles: as geodetic latitude for m and mu, and as rectifying latitude
  // for phi. So mu and phi of a row are not inverses of each other: for x = 0.5 on WGS 84 they are
  // 0.49788 and 0.50212. The values belong to the exact double, not to its decimal text, which is
  // why the sphere row for 0.1 reads 0.10000000000000000555.
  double x, m, mu, phi;  // m(x), mu(x) and phi(mu = x)
};

// tools/rectifying-reference.py (mpmath, 40 digits).
const RectifyingRow kRectifyingRows[] = {
    // WGS 84
    {0, 0.0, 0.0, 0.0, 0.0},
    {0, 1e-300, 9.933056200098587429310522771848122231126e-301, 9.949728976553207227984412653207810751978e-301, 1.005052501788265613626976781987738059006e-300},
    {0, 1e-10, 0.00000000009933056200098587542280551155471148465336, 0.00000000009949728976553207341144062840168011905088, 0.0000000001005052501788265625057510916235852917986},
    {0, 0.1, 0.09933388030652973208662265568624902118155, 0.09950061364089909691675975350309689066748, 0.100501859026932999177813686502403891639},
    {0, 0.5, 0.4970485795394771342324478444716286176722, 0.4978828826670146346018658610078242551262, 0.5021228857880648974705150199890186302072},
    {0, 0.7853981633974483, 0.7815674667975528659510737606119808317272, 0.7828793389339442564061297732179653748831, 0.7879169825341174798080483090009156634901},
    {0, 1.0, 0.9960357763365627013575547967480619284263, 0.9977076365883448638540701700061680864856, 1.002287559580157085454214480759218751012},
    {0, 1.3, 1.296522969563677484137904789729193814331, 1.29869920185355423674113140334031211398, 1.301295196361817566099777886712010382628},
    {0, 1.5, 1.497130847439211797810993394515593493872, 1.499643802912313996764894374439262803213, 1.500354425785622915002442377913269835082},
    {0, 1.5707963, 1.568164114040867029244976245852457752013, 1.570796299864732677382900028533438501444, 1.570796300134587957437865204229604560928},
    {0, 1.5707963267948966, 1.568164140925903991691091864950062006456, 1.570796326794896557689865528070664995254, 1.570796326794896558306545282559765303898},
    {0, -0.5, -0.4970485795394771342324478444716286176722, -0.4978828826670146346018658610078242551262, -0.5021228857880648974705150199890186302072},
    {0, -1.5707963267948966, -1.568164140925903991691091864950062006456, -1.570796326794896557689865528070664995254, -1.570796326794896558306545282559765303898},
    // Clarke 1866
    {1, 0.0, 0.0, 0.0, 0.0},
    {1, 1e-300, 9.932313420027088057085071885177642823068e-301, 9.949170480090065821687288876548343228913e-301, 1.005108920388051742418415470221350819789e-300},
    {1, 1e-10, 0.00000000009932313420027088170046656216598826007767, 0.00000000009949170480090065934840590900651711384122, 0.0000000001005108920388051753849590876321483786112},
    {1, 0.1, 0.09932648907530108536817580788681243931743, 0.09949506536980372992503442276086091997031, 0.1005074626853893455899176669664438931789},
    {1, 0.5, 0.4970158071116242889461835943437654158114, 0.4978593392232707589378732588206746123524, 0.5021465583838358806302800158753400086798},
    {1, 0.7853981633974483, 0.7815248970403513539851619484869298711418, 0.7828512961956133902707378926998522162158, 0.7879450250925459545316366586532380811619},
    {1, 1.0, 0.9959917016585028816350765190447195819899, 0.997682092529901603979692742307568903269, 1.002312996052290209917521403694366768707},
    {1, 1.3, 1.296484308275424640424483168772123087822, 1.298684693314748883689311334503920758473, 1.301309579510894996555149644886324993166},
    {1, 1.5, 1.497098961945799344632127684103637353791, 1.499639828917521746759314567489675593775, 1.500358360136362607815831776588362368974},
    {1, 1.5707963, 1.568134871191708983093973628017127226199, 1.57079629986322350379475227682511102772, 1.570796300136081924541646205079481094305},
    {1, 1.5707963267948966, 1.568134898077751214679955585198737357299, 1.570796326794896557686416728411711402669, 1.570796326794896558309959331996140260175},
    {1, -0.5, -0.4970158071116242889461835943437654158114, -0.4978593392232707589378732588206746123524, -0.5021465583838358806302800158753400086798},
    {1, -1.5707963267948966, -1.568134898077751214679955585198737357299, -1.570796326794896557686416728411711402669, -1.570796326794896558309959331996140260175},
    // Maupertuis 1738
    {2, 0.0, 0.0, 0.0, 0.0},
    {2, 1e-300, 9.895562073408076679049932766658803443002e-301, 9.921517590175686106815805630480594824136e-301, 1.007910323104403694404593931788327837954e-300},
    {2, 1e-10, 0.00000000009895562073408076791593720750268702250343, 0.00000000009921517590175686219654789799454102383403, 0.0000000001007910323104403705867610883128576379333},
    {2, 0.1, 0.09896077817198840960410082666792177812674, 0.09922034686734136515419576668546766539834, 0.1007856967864316825463743176533012984672},
    {2, 0.5, 0.4953936110396956232726360309499400980359, 0.4966930013201588916882927896517743840424, 0.5033210904981637138950447543817643992053},
    {2, 0.7853981633974483, 0.7794168113156213184255014683067178929689, 0.7814611788780686247958850111600500382809, 0.7893351275763106933811884166275187250174},
    {2, 1.0, 0.9938085089252438623709820200018223965253, 0.9964152141559168522694547123422331308426, 1.003573046703158052503328081163284622476},
    {2, 1.3, 1.294569169504187420924786586905906106437, 1.297964753457542759495673455842343688606, 1.302021565563314496859335844052168057191},
    {2, 1.5, 1.495519934056320058658236109964850188594, 1.49944260084742677259617395978117144262, 1.500553073732155351606664957280636292199},
    {2, 1.5707963, 1.566686965774943042982676339399903043145, 1.570796299788322815196116151692914413845, 1.570796300210018129568784760894257797259},
    {2, 1.5707963267948966, 1.566686992710865337956846734775205101408, 1.57079632679489655751525187943538833542, 1.570796326794896558478920119995932699884},
    {2, -0.5, -0.4953936110396956232726360309499400980359, -0.4966930013201588916882927896517743840424, -0.5033210904981637138950447543817643992053},
    {2, -1.5707963267948966, -1.566686992710865337956846734775205101408, -1.57079632679489655751525187943538833542, -1.570796326794896558478920119995932699884},
    // sphere
    {3, 0.0, 0.0, 0.0, 0.0},
    {3, 1e-300, 1.000000000000000025059091835208759685696e-300, 1.000000000000000025059091835208759685696e-300, 1.000000000000000025059091835208759685696e-300},
    {3, 1e-10, 0.0000000001000000000000000036432197315497741579166, 0.0000000001000000000000000036432197315497741579166, 0.0000000001000000000000000036432197315497741579166},
    {3, 0.1, 0.1000000000000000055511151231257827021182, 0.1000000000000000055511151231257827021182, 0.1000000000000000055511151231257827021182},
    {3, 0.5, 0.5, 0.5, 0.5},
    {3, 0.7853981633974483, 0.7853981633974482789994908671360462903976, 0.7853981633974482789994908671360462903976, 0.7853981633974482789994908671360462903976},
    {3, 1.0, 1.0, 1.0, 1.0},
    {3, 1.3, 1.300000000000000044408920985006261616945, 1.300000000000000044408920985006261616945, 1.300000000000000044408920985006261616945},
    {3, 1.5, 1.5, 1.5, 1.5},
    {3, 1.5707963, 1.570796300000000034202685128548182547092, 1.570796300000000034202685128548182547092, 1.570796300000000034202685128548182547092},
    {3, 1.5707963267948966, 1.570796326794896557998981734272092580795, 1.570796326794896557998981734272092580795, 1.570796326794896557998981734272092580795},
    {3, -0.5, -0.5, -0.5, -0.5},
    {3, -1.5707963267948966, -1.570796326794896557998981734272092580795, -1.570796326794896557998981734272092580795, -1.570796326794896557998981734272092580795},
};

// The flattenings of the table's ellipsoids above, as the reference script gives them.
const double kRectifyingFlattening[] = {1.0 / 298.257223563, 1.0 - 6356583.8 / 6378206.4, 1.0 / 191.0, 0.0};
// The most flattened ellipsoid the series serve, n just below 0.01.
const double kFlattestSeries = 2 * 0.00999 / (1 + 0.00999);

// Distances in units of the last place make the test relative, so the rows at 1e-300 check as many
// digits as those near 1; an absolute tolerance would accept 0 there.
TEST(AuxiliaryLatitudeTest, RectifyingSeriesWithinTwoUlpOfReference) {
  for (const RectifyingRow& r : kRectifyingRows) {
    const RectifyingLatitude rectifying(ModuliOfFlattening(kRectifyingFlattening[r.ellipsoid]));
    SCOPED_TRACE(testing::Message() << "ellipsoid " << r.ellipsoid << " x " << r.x);
    // Without this the rows could pass through the integral path and say nothing about the series.
    EXPECT_TRUE(rectifying.UsesSeries());
    // To is the arc M stretched so that the pole lands on pi/2: on WGS 84 the arc reaches only
    // 1.568164 there, and mu = m * (pi/2) / 1.568164.
    EXPECT_LE(UlpDistance(rectifying.To(r.x), r.mu), 2);
    EXPECT_LE(UlpDistance(rectifying.From(r.x), r.phi), 2);
    EXPECT_LE(UlpDistance(rectifying.M(r.x), r.m), 2);
  }
}

// The series stops where the flattening makes it inexact; the integral path answers there.
TEST(AuxiliaryLatitudeTest, RectifyingSeriesOnlyForSmallFlattening) {
  // The series depend on n = f / (2 - f). Here n = (1/3) / (5/3) = 0.2, far above the 0.01 up to
  // which they serve; WGS 84 has about 0.0017.
  const RectifyingLatitude flat(ModuliOfFlattening(1.0 / 3.0));
  EXPECT_FALSE(flat.UsesSeries());
  // Exact equality, because To must hand the call to this very path and not merely agree with it.
  EXPECT_EQ(flat.To(0.7), flat.ToByIntegral(0.7));
  EXPECT_EQ(flat.From(0.7), flat.FromByRoot(0.7));
  const RectifyingLatitude wgs84(kWGS84);
  for (double x = -vrm::piHalf; x <= vrm::piHalf; x += 0.01) {
    // Here the two sides are different methods, so they may differ by a few units in the last
    // place; near pi/2 one unit is 2.2e-16.
    EXPECT_NEAR(wgs84.To(x), wgs84.ToByIntegral(x), 1e-15) << x;
    EXPECT_NEAR(wgs84.From(x), wgs84.FromByRoot(x), 1e-14) << x;
  }
  // Outside the latitudes the integral path answers as before.
  EXPECT_EQ(wgs84.To(2.0), wgs84.ToByIntegral(2.0));
  // NaN must come through as NaN whichever path the range test picks for it.
  EXPECT_TRUE(std::isnan(wgs84.To(vrm::Nan)));
}

// Each row holds a forward and an inverse value for two latitudes, all taken at the same x. On the
// ellipsoids conformal and authalic latitudes are smaller in size than the geodetic one, so for
// positive x below the pole chi and beta lie under x while the two inverses lie above it.
struct ConformalAuthalicRow {
  int ellipsoid;
  // The row at 1.5707963267948966 is not quite the pole: that double lies 6.1e-17 below pi/2. The
  // exact results differ from x by less than 1e-18 there and round to the same double.
  double x, chi, phiOfChi, beta, phiOfBeta;  // chi(x), phi(chi = x), beta(x), phi(beta = x)
};

// tools/auxiliary-reference.py (mpmath, 40 digits), on the ellipsoids of the rectifying table.
const ConformalAuthalicRow kConformalAuthalicRows[] = {
    // WGS 84
    {0, 0.0, 0.0, 0.0, 0.0, 0.0},
    {0, 1e-300, 9.933056200098587083529067450615263393914e-301, 1.006739496742276459718862213450158561925e-300, 9.955300884366169039842452229925428677669e-301, 1.004489981383086780560979085132958057224e-300},
    {0, 1e-10, 0.00000000009933056200098587196499205918414119438085, 0.0000000001006739496742276471168571239654741294254, 0.00000000009955300884366169153065435573414492973609, 0.0000000001004489981383086791985119431795487126924},
    {0, 0.1, 0.0993349790769428310773833184520504329021, 0.1006694130448263227795060722277199591434, 0.09955596603341065242974683432924637735781, 0.1004459878021587883265581285649218393165},
    {0, 0.5, 0.4971798242735224306807818056145491676704, 0.502830418906995246427823937828681036103, 0.4981177071142541634442729312856614524988, 0.5018868517937235289712695952440180835767},
    {0, 0.7853981633974483, 0.7820416169721173659599645475646815324012, 0.7887546972203533937786887801137878884701, 0.7831589561180226582410652692103625139921, 0.78763736730760364995343164613874735953},
    {0, 1.0, 0.9969443429617376147448356135169056571297, 1.00304712512638398327196611020418514863, 0.9979622803333418157456470579762822623956, 1.002033923556128956099331756777350950029},
    {0, 1.3, 1.298265535851031796995929739285636743333, 1.301724518511125563455944366083263662245, 1.298843799179280352062895258314082848414, 1.301151773205267283189151361452645343131},
    {0, 1.5, 1.49952500786305565355752391068096748405, 1.500471847530767851870995704296831765236, 1.49968340623749865639972243660189471283, 1.500315193672127980150317692492072540429},
    {0, 1.5707963, 1.570796299819618483196315459840659817136, 1.570796300179175388046624127475558092617, 1.570796299879772445146426527411801116996, 1.57079630011969057676133930118711449918},
    {0, 1.5707963267948966, 1.570796326794896557586769490115469615733, 1.570796326794896558408437547760241361263, 1.57079632679489655772423476587136874808, 1.570796326794896558272501431143334116767},
    {0, -0.5, -0.4971798242735224306807818056145491676704, -0.502830418906995246427823937828681036103, -0.4981177071142541634442729312856614524988, -0.5018868517937235289712695952440180835767},
    {0, -1.5707963267948966, -1.570796326794896557586769490115469615733, -1.570796326794896558408437547760241361263, -1.57079632679489655772423476587136874808, -1.570796326794896558272501431143334116767},
    // Clarke 1866
    {1, 0.0, 0.0, 0.0, 0.0, 0.0},
    {1, 1e-300, 9.932313420027088057085071885177642823068e-301, 1.006814784945915233191778132454589895823e-300, 9.954804135213018686065048030471742212958e-301, 1.004540105879844584981145686939318341996e-300},
    {1, 1e-10, 0.0000000000993231342002708817004676750557614881741, 0.0000000001006814784945915244642342905461779285501, 0.00000000009954804135213018799282385067208955723108, 0.0000000001004540105879844596405855765406759289142},
    {1, 0.1, 0.09932759987249676787294737298093868462009, 0.1006768905897015058052489934965159757974, 0.09955103121709824833331241028445295779422, 0.1004509663854723524076008061535566724044},
    {1, 0.5, 0.4971484922595524517152499798218093584016, 0.5028619801238816268416556240240101020415, 0.4980967704050016074938767525102714761503, 0.501907890586812656845604364393663820315},
    {1, 0.7853981633974483, 0.7820042689591425897374562326401862220404, 0.7887920448079875784380023422433861298089, 0.7831340235749158090260374630249956805863, 0.7876622997368953519605255095847480133923},
    {1, 1.0, 0.9969103028290891073236208551814597375648, 1.003080974273178986644603463693211029028, 0.9979395730706967293800191371665123861037, 1.002056545795635731647530498514181899746},
    {1, 1.3, 1.298246189667073561993761716648918765091, 1.301743642221862042475785796362808544505, 1.298830904133801347106855185252398238849, 1.301164569126241975302059873864916542385},
    {1, 1.5, 1.499519707803339927848619353763582884427, 1.500477077259737867693867447987427074294, 1.499679874376516129624632410948959384029, 1.500318694191085503872788563546351335428},
    {1, 1.5707963, 1.570796299817605691548495929326915284517, 1.570796300181161202765323274123448399808, 1.570796299878431182650011581526019863677, 1.570796300121019817167484195025426989675},
    {1, 1.5707963267948966, 1.57079632679489655758216981039468654439, 1.57079632679489655841297557915595389963, 1.570796326794896557721169680664119389573, 1.570796326794896558275539043181725443513},
    {1, -0.5, -0.4971484922595524517152499798218093584016, -0.5028619801238816268416556240240101020415, -0.4980967704050016074938767525102714761503, -0.501907890586812656845604364393663820315},
    {1, -1.5707963267948966, -1.57079632679489655758216981039468654439, -1.57079632679489655841297557915595389963, -1.570796326794896557721169680664119389573, -1.570796326794896558275539043181725443513},
    // Maupertuis 1738
    {2, 0.0, 0.0, 0.0, 0.0, 0.0},
    {2, 1e-300, 9.895562073408075678178063381087330315364e-301, 1.010554016620498640927868472743160502079e-300, 9.930204270996592911484697994533469488276e-301, 1.007028629733958424112742362093007784727e-300},
    {2, 1e-10, 0.00000000009895562073408075790722021811133596700587, 0.0000000001010554016620498652420934231790964582438, 0.0000000000993020427099659302442241978031545259298, 0.0000000001007028629733958435565737762342451697866},
    {2, 0.1, 0.0989624795402919790510777043481349415278, 0.101048250492051670724133188219414331914, 0.09930664553063796785542659389163502021923, 0.1006981301712376146284642764813078108314},
    {2, 0.5, 0.4955971322521578077899367987338332264852, 0.5044278745324221234680387590984518999231, 0.4970594413306502167412577259225931594803, 0.5029516972249200337035533437525403057433},
    {2, 0.7853981633974483, 0.7801534674522301506316189351041510288389, 0.79064281127260424876195929958196706684, 0.7818980033262664628699138117243120852343, 0.7888983105983335159560581273809213207939},
    {2, 1.0, 0.9952223172889721913107039589663496705762, 1.004756844685316348446576322521911506827, 0.9968133671629877019889543271302675009201, 1.003177355573935140343791528603885318067},
    {2, 1.3, 1.297286178344619806406581707196466312693, 1.302689549853894004271581575851510081338, 1.2981910483212313647384390520742696806, 1.301798136233756631179426340405049022588},
    {2, 1.5, 1.499256648417471642386961577436827328052, 1.500735678616857624821870602979113577588, 1.499504597238551806533963371931335224056, 1.50049198307379184359204948206621168412},
    {2, 1.5707963, 1.570796299717702633188869637481308442553, 1.570796300279354300759502090873817533941, 1.57079629981186706949273338950727440913, 1.570796300186821285105804572504221319098},
    {2, 1.5707963267948966, 1.570796326794896557353868946726664167881, 1.570796326794896558637368800408621429494, 1.570796326794896557569055773716461964652, 1.57079632679489655842591013499419856612},
    {2, -0.5, -0.4955971322521578077899367987338332264852, -0.5044278745324221234680387590984518999231, -0.4970594413306502167412577259225931594803, -0.5029516972249200337035533437525403057433},
    {2, -1.5707963267948966, -1.570796326794896557353868946726664167881, -1.570796326794896558637368800408621429494, -1.570796326794896557569055773716461964652, -1.57079632679489655842591013499419856612},
    // sphere
    {3, 0.0, 0.0, 0.0, 0.0, 0.0},
    {3, 1e-300, 1.000000000000000025059091835208759685696e-300, 1.000000000000000025059091835208759685696e-300, 1.000000000000000025059091835208759685696e-300, 1.000000000000000025059091835208759685696e-300},
    {3, 1e-10, 0.0000000001000000000000000036432197315497741579166, 0.0000000001000000000000000036432197315497741579166, 0.0000000001000000000000000036432197315497741579166, 0.0000000001000000000000000036432197315497741579166},
    {3, 0.1, 0.1000000000000000055511151231257827021182, 0.1000000000000000055511151231257827021182, 0.1000000000000000055511151231257827021182, 0.1000000000000000055511151231257827021182},
    {3, 0.5, 0.5, 0.5, 0.5, 0.5},
    {3, 0.7853981633974483, 0.7853981633974482789994908671360462903976, 0.7853981633974482789994908671360462903976, 0.7853981633974482789994908671360462903976, 0.7853981633974482789994908671360462903976},
    {3, 1.0, 1.0, 1.0, 1.0, 1.0},
    {3, 1.3, 1.300000000000000044408920985006261616945, 1.300000000000000044408920985006261616945, 1.300000000000000044408920985006261616945, 1.300000000000000044408920985006261616945},
    {3, 1.5, 1.5, 1.5, 1.5, 1.5},
    {3, 1.5707963, 1.570796300000000034202685128548182547092, 1.570796300000000034202685128548182547092, 1.570796300000000034202685128548182547092, 1.570796300000000034202685128548182547092},
    {3, 1.5707963267948966, 1.570796326794896557998981734272092580795, 1.570796326794896557998981734272092580795, 1.570796326794896557998981734272092580795, 1.570796326794896557998981734272092580795},
    {3, -0.5, -0.5, -0.5, -0.5, -0.5},
    {3, -1.5707963267948966, -1.570796326794896557998981734272092580795, -1.570796326794896557998981734272092580795, -1.570796326794896557998981734272092580795, -1.570796326794896557998981734272092580795},
};

TEST(AuxiliaryLatitudeTest, ConformalAndAuthalicSeriesWithinTwoUlpOfReference) {
  for (const ConformalAuthalicRow& r : kConformalAuthalicRows) {
    // Both row tables use one numbering of the ellipsoids, so the flattening comes from the same
    // array as in the rectifying test.
    const Moduli moduli = ModuliOfFlattening(kRectifyingFlattening[r.ellipsoid]);
    const ConformalLatitude conformal(moduli);
    const AuthalicLatitude authalic(moduli);
    SCOPED_TRACE(testing::Message() << "ellipsoid " << r.ellipsoid << " x " << r.x);
    // To is fed a geodetic latitude and From a conformal one, each against its own column; the
    // answer of To is not passed to From, so errors that cancel in a round trip still show.
    EXPECT_LE(UlpDistance(conformal.To(r.x), r.chi), 2);
    EXPECT_LE(UlpDistance(conformal.From(r.x), r.phiOfChi), 2);
    EXPECT_LE(UlpDistance(authalic.To(r.x), r.beta), 2);
    EXPECT_LE(UlpDistance(authalic.From(r.x), r.phiOfBeta), 2);
  }
}

// Where the series would be inexact, and outside the latitudes, the closed forms and the
// iterations of the free functions answer; inside, both paths agree.
TEST(AuxiliaryLatitudeTest, ConformalAndAuthalicSeriesOnlyForSmallFlattening) {
  // Again n = 0.2, which forces the classes off the series and onto the free functions.
  const Moduli flat = ModuliOfFlattening(1.0 / 3.0);
  EXPECT_EQ(ConformalLatitude(flat).To(0.7), ToConformalLatitude(0.7, flat));
  EXPECT_EQ(ConformalLatitude(flat).From(0.7), FromConformalLatitude(0.7, flat));
  // EXPECT_DOUBLE_EQ allows four units in the last place, so the class and the free function need
  // not round alike here, as the conformal pair must.
  EXPECT_DOUBLE_EQ(AuthalicLatitude(flat).To(0.7), ToAuthalicLatitude(0.7, flat));
  EXPECT_DOUBLE_EQ(AuthalicLatitude(flat).From(0.7), FromAuthalicLatitude(0.7, flat));
  const ConformalLatitude conformal(kWGS84);
  const AuthalicLatitude authalic(kWGS84);
  // The sweep ends about 0.07 short of the poles, where the closed forms are still accurate enough
  // for fixed absolute tolerances.
  for (double x = -1.5; x <= 1.5; x += 0.01) {
    EXPECT_NEAR(conformal.To(x), ToConformalLatitude(x, kWGS84), 1e-15) << x;
    EXPECT_NEAR(conformal.From(x), FromConformalLatitude(x, kWGS84), 1e-15) << x;
    // the closed form's asin of a ratio near 1 loses digits toward the poles; the series
    // meets the reference table there
    EXPECT_NEAR(authalic.To(x), ToAuthalicLatitude(x, kWGS84), 1e-14) << x;
    EXPECT_NEAR(authalic.From(x), FromAuthalicLatitude(x, kWGS84), 1e-14) << x;
  }
  // 2.0 lies beyond pi/2, so it is no latitude; the series would still give a number, but the
  // answer has to be the closed form's.
  EXPECT_EQ(conformal.To(2.0), ToConformalLatitude(2.0, kWGS84));
  EXPECT_DOUBLE_EQ(authalic.To(2.0), ToAuthalicLatitude(2.0, kWGS84));
  EXPECT_TRUE(std::isnan(authalic.To(vrm::Nan)));
  EXPECT_TRUE(std::isnan(conformal.From(vrm::Nan)));
}

// The former summation: Clenshaw's recurrence on the sine coefficients, x + b1 sin 2x.
double ClenshawSeries(LatitudeSeries series, double n, double x, bool clamp) {
  double c[kLatitudeSeriesOrder];
  // Fills all kLatitudeSeriesOrder coefficients; c[k] belongs to sin(2(k + 1)x), so c[0] goes with
  // sin 2x.
  LatitudeSeriesCoefficients(series, n, c);
  double s, co;
  vrm::SinCos(x, &s, &co);
  // This is 2 cos 2x. The product form keeps its relative accuracy near 45 degrees, where cos^2 -
  // sin^2 would subtract two rounded squares that are nearly equal.
  const double y = 2 * (co - s) * (co + s);
  double b1 = 0, b2 = 0;
  // Runs from the highest coefficient down, because each step needs the two sums formed before it.
  // With two coefficients, k = 1 leaves b1 = c[1] and k = 0 gives c[0] + 2 cos 2x * c[1]; times
  // sin 2x that is c[0] sin 2x + c[1] sin 4x.
  for (int k = kLatitudeSeriesOrder - 1; k >= 0; --k) {
    const double b0 = c[k] + y * b1 - b2;
    b2 = b1;
    b1 = b0;
  }
  // 2 * s * co is sin 2x. The correction is added to x last, so a tiny x such as 1e-300 keeps its
  // relative accuracy.
  const double v = x + b1 * 2 * s * co;
  // Near the pole rounding can carry the sum past pi/2, where it would no longer be a latitude.
  // The flag exists because one of the six conversions is compared with the bare sum.
  return clamp ? std::clamp(v, -vrm::piHalf, vrm::piHalf) : v;
}

// Each series, now a polynomial in cos 2x, gives the former recurrence's answer within 1 ulp on
// a dense grid and the edge latitudes, for the table's ellipsoids and the flattest the series serves.
TEST(AuxiliaryLatitudeTest, PowerFormKeepsTheClenshawSums) {
  // Signed zeros and 1e-300 show whether sign and relative accuracy hold at the equator; the poles
  // and their neighbouring doubles show whether the clamp works as before.
  std::vector<double> xs = {0.0, -0.0, 1e-300, -1e-300, 1e-10, vrm::piHalf, -vrm::piHalf,
                            std::nextafter(vrm::piHalf, 0.0), -std::nextafter(vrm::piHalf, 0.0)};
  // The step adds some 24,000 latitudes for each ellipsoid.
  for (double x = -vrm::piHalf; x <= vrm::piHalf; x += 1.3e-4) xs.push_back(x);
  for (double f : {kRectifyingFlattening[0], kRectifyingFlattening[1], kRectifyingFlattening[2], kFlattestSeries}) {
    const Moduli moduli = ModuliOfFlattening(f);
    // The third flattening n = (a - b) / (a + b), written with the axis ratio kp = b/a. For
    // kFlattestSeries this gives back 0.00999, just under the limit of the series.
    const double n = (1.0 - moduli.kp) / (1.0 + moduli.kp);
    const ConformalLatitude conformal(moduli);
    const AuthalicLatitude authalic(moduli);
    const RectifyingLatitude rectifying(moduli);
    // If a class left the series, the comparison would set another method against the recurrence
    // and the 1 ulp limit would mean nothing.
    ASSERT_TRUE(conformal.UsesSeries() && authalic.UsesSeries() && rectifying.UsesSeries()) << f;
    double worst = 0;
    for (double x : xs) {
      SCOPED_TRACE(testing::Message() << "f " << f << " x " << x);
      // Each pair is the class's answer followed by the recurrence's. The last argument says
      // whether the former sum is clamped to the quarter meridian; only rectifying.To is held
      // against the unclamped one.
      const double pairs[6][2] = {
          {conformal.To(x), ClenshawSeries(LatitudeSeries::ConformalOfGeodetic, n, x, true)},
          {conformal.From(x), ClenshawSeries(LatitudeSeries::GeodeticOfConformal, n, x, true)},
          {authalic.To(x), ClenshawSeries(LatitudeSeries::AuthalicOfGeodetic, n, x, true)},
          {authalic.From(x), ClenshawSeries(LatitudeSeries::GeodeticOfAuthalic, n, x, true)},
          {rectifying.To(x), ClenshawSeries(LatitudeSeries::RectifyingOfGeodetic, n, x, false)},
          {rectifying.From(x), ClenshawSeries(LatitudeSeries::GeodeticOfRectifying, n, x, true)}};
      for (const auto& [now, former] : pairs) {
        // UlpDistance counts 0 and -0 as equal, so a sign lost at x = -0.0 would go unseen without
        // this check.
        ASSERT_EQ(std::signbit(now), std::signbit(former));
        // Only the largest distance is kept and tested once per ellipsoid, which spares a failing
        // run thousands of messages.
        worst = std::max(worst, UlpDistance(now, former));
      }
    }
    EXPECT_LE(worst, 1) << f;
  }
}

// Latitudes for the tables: the edge rows, half degrees, the rows' joints and random ones.
std::vector<double> TableLatitudes() {
  // 4.9e-324 rounds to the smallest subnormal, where any scaling of the argument would show as a
  // lost or doubled value.
  std::vector<double> xs = {0.0, -0.0, 1e-300, -1e-300, 4.9e-324, 1e-10, vrm::piHalf, -vrm::piHalf,
                            std::nextafter(vrm::piHalf, 0.0), -std::nextafter(vrm::piHalf, 0.0)};
  for (double x = -vrm::piHalf; x <= vrm::piHalf; x += 0.5 * kDeg) xs.push_back(x);
  // The rows meet at multiples of pi/128, from 0 to 64 * pi/128 = pi/2. Each joint is taken
  // exactly and 1e-15 to either side, so both neighbouring rows are used. The last point lies just
  // past the pole and so tests the way out of the table as well.
  for (int i = 0; i <= 64; ++i)
    for (double d : {-1e-15, 0.0, 1e-15}) xs.push_back(i * vrm::pi / 128 + d);
  // A fixed start makes each run use the same points, so a failure can be repeated.
  uint64_t state = 12345;
  for (int i = 0; i < 400000; ++i) {
    // A linear congruential step; the unsigned product wraps modulo 2^64, which is well defined
    // and part of the generator.
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    // The upper 53 bits divided by 2^53 give a number in [0, 1) without rounding. Less 0.5 and
    // times pi it covers [-pi/2, pi/2): 0 goes to the south pole and 0.5 to the equator. The low
    // bits are dropped because they are the least random in such a generator.
    xs.push_back((double(state >> 11) / 9007199254740992.0 - 0.5) * vrm::pi);
  }
  return xs;
}

// The tabled arc and its inverse against the series they replace: within 1 ulp and of the same
// sign on a dense grid, random latitudes, the rows' joints and the edge rows; the series' own
// answers outside the quarter meridian, for NaN and beyond the flattening the series serves.
TEST(AuxiliaryLatitudeTest, MeridianArcTableKeepsTheSeries) {
  // Built once, since the list of over 400,000 latitudes does not depend on the ellipsoid.
  const std::vector<double> xs = TableLatitudes();
  for (double f : {kRectifyingFlattening[0], kRectifyingFlattening[1], kRectifyingFlattening[2], kFlattestSeries, 0.0}) {
    const Moduli moduli = ModuliOfFlattening(f);
    const RectifyingLatitude series(moduli);
    const MeridianArcTable table(moduli);
    // Exact, because the quarter meridian sets the scale between arc and rectifying latitude; a
    // difference here would shift all the results that follow.
    ASSERT_EQ(table.Mp(), series.Mp());
    double worst = 0;
    for (double x : xs) {
      SCOPED_TRACE(testing::Message() << "f " << f << " x " << x);
      // MInv takes an arc, not an angle. On the flattened ellipsoids the largest x exceed the
      // quarter meridian, about 1.568 on WGS 84, so these calls also ask for arcs that reach past
      // the pole.
      const double pairs[3][2] = {{table.M(x), series.M(x)}, {table.From(x), series.From(x)},
                                  {table.MInv(x), series.MInv(x)}};
      for (const auto& [now, former] : pairs) {
        // ASSERT ends the test at the first wrong sign, since distances between doubles of
        // different sign have no meaning in UlpDistance.
        ASSERT_EQ(std::signbit(now), std::signbit(former));
        worst = std::max(worst, UlpDistance(now, former));
      }
    }
    EXPECT_LE(worst, 1) << f;
    // Two NaNs count as the same answer here, which plain == would deny.
    const auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
    // None of these is within the quarter meridian, so the table has to return the series object's
    // answer itself, not one within 1 ulp of it.
    for (double x : {1.6, -2.0, 1e3, vrm::Nan}) {
      EXPECT_TRUE(same(table.M(x), series.M(x))) << x;
      EXPECT_TRUE(same(table.From(x), series.From(x))) << x;
    }
  }
  // f = 0.1 gives n = 0.1 / 1.9 = 0.053, above the series limit. Equality is exact because the
  // table then has nothing of its own to add.
  const MeridianArcTable flat(ModuliOfFlattening(0.1));
  const RectifyingLatitude flatSeries(ModuliOfFlattening(0.1));
  for (double x : {0.0, 0.3, -1.2, vrm::piHalf}) {
    EXPECT_EQ(flat.M(x), flatSeries.M(x));
    EXPECT_EQ(flat.From(x), flatSeries.From(x));
  }
}

// The tabled isometric latitude against the closed form it replaces, written out here: within
// 1 ulp and of the same sign on the tables' latitudes; infinite at the poles; the closed form's
// own answers beyond the quarter meridian, for NaN and beyond the flattening the table serves.
// And against GeographicLib's.
TEST(AuxiliaryLatitudeTest, IsometricLatitudeTableKeepsTheClosedForm) {
  const std::vector<double> xs = TableLatitudes();
  const auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
  // The sphere is included: with e = 0 the second term of the closed form vanishes and asinh(tan
  // phi) remains.
  for (double f : {kRectifyingFlattening[0], kRectifyingFlattening[1], kRectifyingFlattening[2], kFlattestSeries, 0.0}) {
    const Moduli moduli = ModuliOfFlattening(f);
    const double e = moduli.k;
    // The pole needs its own case: the double nearest pi/2 has the finite tangent 1.6e16, so the
    // formula would give about 38 instead of infinity. copysign makes the south pole negative.
    const auto former = [e](double phi) {
      return std::fabs(phi) == vrm::piHalf ? std::copysign(vrm::Infinity, phi)
                                           : std::asinh(std::tan(phi)) - e * std::atanh(e * std::sin(phi));
    };
    const IsometricLatitude isometric(moduli);
    // Without a table Psi would be the closed form compared with itself.
    ASSERT_TRUE(isometric.Tabled());
    double worst = 0;
    for (double x : xs) {
      const double now = isometric.Psi(x), was = former(x);
      ASSERT_EQ(std::signbit(now), std::signbit(was)) << f << " " << x;
      // At infinity there is no next double to measure by, and UlpDistance would give NaN for
      // anything but an equal infinity; so the poles are tested by equality and left out of the
      // worst case.
      if (std::isinf(was)) {
        ASSERT_EQ(now, was) << f << " " << x;
        continue;
      }
      worst = std::max(worst, UlpDistance(now, was));
    }
    EXPECT_LE(worst, 1) << f;
    // Past pi/2 the formula still yields numbers, and Psi has to return exactly those.
    for (double x : {1.6, -2.0, 1e3, vrm::Nan}) EXPECT_TRUE(same(isometric.Psi(x), former(x))) << f << " " << x;
    // The isometric latitude does not depend on the size of the ellipsoid, so a radius of 1 will
    // do.
    const GeographicLib::Ellipsoid reference(1, f);
    // The slope of psi grows like 1 / cos phi, and with it the effect of rounding degrees to
    // radians. The tolerance follows: at 89.9999 degrees the cosine is 1.7e-6, which allows
    // 5.7e-9, while at the equator 1e-14 remains.
    for (double degrees : {-89.99, -60.0, -1e-9, 0.0, 12.5, 45.0, 80.0, 89.9999})
      EXPECT_NEAR(isometric.Psi(degrees * kDeg), reference.IsometricLatitude(degrees) * kDeg, 1e-14 / std::cos(degrees * kDeg))
          << f << " " << degrees;
  }
  const Moduli flat = ModuliOfFlattening(0.1);
  const IsometricLatitude untabled(flat);
  // Tells the two ways apart before the values are compared, as both would satisfy a loose
  // tolerance.
  EXPECT_FALSE(untabled.Tabled());
  // The list holds only the north pole, so the expected infinity needs no sign.
  for (double x : {0.0, 0.3, -1.2, 1.5, vrm::piHalf})
    EXPECT_EQ(untabled.Psi(x), std::fabs(x) == vrm::piHalf ? vrm::Infinity
                                                           : std::asinh(std::tan(x)) - flat.k * std::atanh(flat.k * std::sin(x)));
}

TEST(AuxiliaryLatitudeTest, AgreesWithGeographicLib) {
  // Takes the equatorial radius in metres and the flattening, not its inverse; lengths from this
  // object are divided by the same radius further down.
  const GeographicLib::Ellipsoid reference(6378137.0, 1.0 / kWGS84InverseFlattening);
  const ConformalLatitude conformal(kWGS84);
  const RectifyingLatitude rectifying(kWGS84);
  const GeocentricLatitude geocentric(kWGS84);
  const ParametricLatitude parametric(kWGS84);
  const AuthalicLatitude authalic(kWGS84);
  for (double degrees = -89.9; degrees <= 89.9; degrees += 2.3) {
    const double phi = degrees * kDeg;
    SCOPED_TRACE(degrees);
    EXPECT_NEAR(conformal.To(phi), reference.ConformalLatitude(degrees) * kDeg, 1e-12);
    // The class uses the series on this ellipsoid and the free function does not, so the two lines
    // check separate code against one outside value.
    EXPECT_NEAR(ToConformalLatitude(phi, kWGS84), reference.ConformalLatitude(degrees) * kDeg, 1e-12);
    EXPECT_NEAR(rectifying.To(phi), reference.RectifyingLatitude(degrees) * kDeg, 1e-12);
    EXPECT_NEAR(ToRectifyingLatitude(phi, kWGS84), reference.RectifyingLatitude(degrees) * kDeg, 1e-12);
    EXPECT_NEAR(geocentric.To(phi), reference.GeocentricLatitude(degrees) * kDeg, 1e-12);
    EXPECT_NEAR(parametric.To(phi), reference.ParametricLatitude(degrees) * kDeg, 1e-12);
    EXPECT_NEAR(authalic.To(phi), reference.AuthalicLatitude(degrees) * kDeg, 1e-12);

    // The inverses start from the library's latitude instead of from To, so an error shared by
    // both directions cannot cancel.
    const double chi = reference.ConformalLatitude(degrees) * kDeg;
    EXPECT_NEAR(conformal.From(chi), phi, 1e-12);
    EXPECT_NEAR(FromConformalLatitude(chi, kWGS84), phi, 1e-12);
    const double mu = reference.RectifyingLatitude(degrees) * kDeg;
    EXPECT_NEAR(rectifying.From(mu), phi, 1e-12);
    EXPECT_NEAR(FromRectifyingLatitude(mu, kWGS84), phi, 1e-12);
    // Here psi is the geocentric latitude, not the isometric one of the test above.
    const double psi = reference.GeocentricLatitude(degrees) * kDeg;
    EXPECT_NEAR(geocentric.From(psi), phi, 1e-12);
    EXPECT_NEAR(FromGeocentricLatitude(psi, kWGS84), phi, 1e-12);
    EXPECT_NEAR(FromParametricLatitude(reference.ParametricLatitude(degrees) * kDeg, kWGS84), phi, 1e-12);
  }
  // Meridian arcs in units of a, and the quarter meridian.
  EXPECT_NEAR(rectifying.Mp(), reference.QuarterMeridian() / 6378137.0, 1e-15);
  // The library wants degrees and returns metres, so the argument is divided by kDeg and the
  // result by the radius.
  EXPECT_NEAR(rectifying.M(0.7), reference.MeridianDistance(0.7 / kDeg) / 6378137.0, 1e-14);
  // The arc of the full quarter meridian must lead back to the pole, which ties MInv to the same
  // scale as Mp.
  EXPECT_NEAR(rectifying.MInv(rectifying.Mp()), vrm::piHalf, 1e-12);
  // Rq is the radius of the sphere with the ellipsoid's surface, from area = 4 pi R^2, again in
  // units of the equatorial radius.
  EXPECT_NEAR(authalic.Rq(), std::sqrt(reference.Area() / (4 * vrm::pi)) / 6378137.0, 1e-15);
}

// Near the poles sin beta differs from 1 only by half the square of the distance, so methods that
// go through the sine lose digits there.
TEST(AuxiliaryLatitudeTest, AuthalicRoundTripNearThePoles) {
  const AuthalicLatitude authalic(kWGS84);
  const double offsets[] = {1e-2, 1e-4, 1e-6, 1e-8};
  for (double sign : {1.0, -1.0}) {
    for (double offset : offsets) {
      // The smallest distance, 1e-8, is ten times the tolerance, so a round trip that snapped to
      // the pole would fail.
      const double phi = sign * (vrm::piHalf - offset);
      EXPECT_NEAR(authalic.From(authalic.To(phi)), phi, 1e-9) << phi;
      EXPECT_NEAR(FromAuthalicLatitude(ToAuthalicLatitude(phi, kWGS84), kWGS84), phi, 1e-9) << phi;
    }
  }
  // Away from the poles the same round trip has to be five orders of magnitude tighter.
  for (double phi = -1.5; phi <= 1.5; phi += 0.1) EXPECT_NEAR(authalic.From(authalic.To(phi)), phi, 1e-14) << phi;
  EXPECT_EQ(authalic.From(0.0), 0.0);
}

// At the poles rounding can put q/qp one unit above 1; the ratio is clamped.
TEST(AuxiliaryLatitudeTest, AuthalicPoleIsNeverNaN) {
  // Records whether the sweep met the case it is meant for; if no ellipsoid pushed the ratio above
  // 1, the checks inside the loop would pass without testing the clamp.
  bool ratioAboveOne = false;
  // Whether rounding goes up depends on the last bits of each ellipsoid's constants, so some 540
  // flattenings are tried instead of one.
  for (double inverse = 150.0; inverse <= 350.0; inverse += 0.37) {
    const Moduli m = ModuliOfFlattening(1.0 / inverse);
    const AuthalicLatitude authalic(m);
    // Multiplies by the rounded reciprocal of Qp, so the product can come out one unit above 1,
    // and asin of that is NaN.
    ratioAboveOne = ratioAboveOne || authalic.Q(vrm::piHalf) * (1.0 / authalic.Qp()) > 1.0;
    // asin of a ratio a few units below 1 lies some 1e-8 below the pole
    EXPECT_NEAR(authalic.To(vrm::piHalf), vrm::piHalf, 1e-7) << inverse;
    EXPECT_NEAR(authalic.To(-vrm::piHalf), -vrm::piHalf, 1e-7) << inverse;
    // The flattest ellipsoid here has n = 1/299, within reach of the series, so it is this free
    // function that puts the closed form to the test. EXPECT_NEAR fails for NaN.
    EXPECT_NEAR(ToAuthalicLatitude(vrm::piHalf, m), vrm::piHalf, 1e-7) << inverse;
  }
  EXPECT_TRUE(ratioAboveOne);  // the fixture reaches the rounding case
}

TEST(AuxiliaryLatitudeTest, PolesSphereAndNaN) {
  const ConformalLatitude conformal(kWGS84);
  // Exact at the poles, where the tangent of the nearest double is finite and a formula could end
  // a few units away from pi/2.
  EXPECT_EQ(conformal.To(vrm::piHalf), vrm::piHalf);
  EXPECT_EQ(conformal.To(-vrm::piHalf), -vrm::piHalf);
  // One double short of the pole the exact case does not apply, yet the result must not jump:
  // 1e-15 is about four units in the last place.
  EXPECT_NEAR(conformal.To(std::nextafter(vrm::piHalf, 0.0)), vrm::piHalf, 1e-15);
  EXPECT_EQ(conformal.From(vrm::piHalf), vrm::piHalf);
  EXPECT_EQ(FromConformalLatitude(-vrm::piHalf, kWGS84), -vrm::piHalf);
  EXPECT_EQ(GeocentricLatitude(kWGS84).To(vrm::piHalf), vrm::piHalf);

  // Eccentricity 0 and axis ratio 1: all these latitudes coincide, so phi itself is the expected
  // value in both directions.
  const Moduli sphere(0.0, 1.0);
  for (double phi : {-1.2, -0.3, 0.0, 0.4, 1.5}) {
    EXPECT_NEAR(ConformalLatitude(sphere).To(phi), phi, 1e-15);
    EXPECT_NEAR(ConformalLatitude(sphere).From(phi), phi, 1e-15);
    EXPECT_NEAR(RectifyingLatitude(sphere).To(phi), phi, 1e-15);
    EXPECT_NEAR(RectifyingLatitude(sphere).From(phi), phi, 1e-13);
    EXPECT_NEAR(ParametricLatitude(sphere).To(phi), phi, 1e-15);
    EXPECT_NEAR(GeocentricLatitude(sphere).From(phi), phi, 1e-15);
    // With n = 0 the series has to add nothing at all, hence equality instead of a tolerance.
    EXPECT_EQ(AuthalicLatitude(sphere).To(phi), phi);
    EXPECT_TRUE(std::isnan(ToAuthalicLatitude(phi, sphere)));  // the closed form is for ellipsoids only
  }

  // An iteration whose stopping test compares with NaN must still end; these calls would hang or
  // give a number otherwise.
  EXPECT_TRUE(std::isnan(conformal.From(vrm::Nan)));
  EXPECT_TRUE(std::isnan(AuthalicLatitude(kWGS84).From(vrm::Nan)));
  EXPECT_TRUE(std::isnan(RectifyingLatitude(kWGS84).From(vrm::Nan)));
  EXPECT_TRUE(std::isnan(conformal.From(5000.0)));  // Tan gives NaN: the iteration ends
  // A rectifying latitude whose series guess passes the pole starts from the bound.
  EXPECT_NEAR(RectifyingLatitude(ModuliOfFlattening(1.0 / 3.0)).From(vrm::piHalf), vrm::piHalf, 1e-12);
}

}  // namespace
