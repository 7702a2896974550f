#pragma once

#include <QString>

// Column names of the server's datasets that the weighing core and its views
// read and write, one namespace per dataset. A misspelt column name reads as a
// silent null; written once here, a typo is a compile error instead. The
// constants carry the server's spelling, so a search for a column finds them.

// The order list (dsPak).
namespace PakColumns {
inline const QString pak_idnr = QStringLiteral("pak_idnr");
inline const QString vykguid = QStringLiteral("vykguid");
inline const QString pak_nr = QStringLiteral("pak_nr");
inline const QString pak_datum = QStringLiteral("pak_datum");
inline const QString pak_artnr = QStringLiteral("pak_artnr");
inline const QString pak_menge = QStringLiteral("pak_menge");
inline const QString pak__ws_status = QStringLiteral("pak__ws_status");
inline const QString artbez = QStringLiteral("artbez");
inline const QString art_einh = QStringLiteral("art_einh");
inline const QString art_status = QStringLiteral("art_status");
inline const QString artmerkmal = QStringLiteral("artmerkmal");
inline const QString allergen = QStringLiteral("allergen");
inline const QString art__bio = QStringLiteral("art__bio");
inline const QString art__ogt = QStringLiteral("art__ogt");
inline const QString art__haram = QStringLiteral("art__haram");
inline const QString art__halal = QStringLiteral("art__halal");
inline const QString art__futtermittel = QStringLiteral("art__futtermittel");
inline const QString pr__wt_ok = QStringLiteral("pr__wt_ok");
inline const QString res_abf = QStringLiteral("res_abf");
inline const QString res_misch = QStringLiteral("res_misch");
inline const QString wiegung_a = QStringLiteral("wiegung_a");
inline const QString status_wt_b = QStringLiteral("status_wt_b");
inline const QString status_wt_c = QStringLiteral("status_wt_c");
}  // namespace PakColumns

// The positions of an order (dsPap, and dsPapDruck with the same columns).
namespace PapColumns {
inline const QString pap_idnr = QStringLiteral("pap_idnr");
inline const QString posguid = QStringLiteral("posguid");
inline const QString pakidnr = QStringLiteral("pakidnr");
inline const QString pap_pos = QStringLiteral("pap_pos");
inline const QString pap_artnr = QStringLiteral("pap_artnr");
inline const QString pap__ws_status = QStringLiteral("pap__ws_status");
inline const QString artbez = QStringLiteral("artbez");
inline const QString art_einh = QStringLiteral("art_einh");
inline const QString artmerkmal = QStringLiteral("artmerkmal");
inline const QString allergen = QStringLiteral("allergen");
inline const QString lp_idnr = QStringLiteral("lp_idnr");
inline const QString lp_kz = QStringLiteral("lp_kz");
inline const QString menge_wiegung = QStringLiteral("menge_wiegung");
inline const QString menge_wiegung_offen = QStringLiteral("menge_wiegung_offen");
inline const QString papd_menge = QStringLiteral("papd_menge");
inline const QString al_bests = QStringLiteral("al_bests");
inline const QString ch_wieget1 = QStringLiteral("ch_wieget1");
inline const QString ch_wieget2 = QStringLiteral("ch_wieget2");
inline const QString kontrolliert_anzahl = QStringLiteral("kontrolliert_anzahl");
inline const QString anz_ge = QStringLiteral("anz_ge");
inline const QString menge_kontrolle = QStringLiteral("menge_kontrolle");
inline const QString kontrolliert = QStringLiteral("kontrolliert");
inline const QString pap_menge = QStringLiteral("pap_menge");
}  // namespace PapColumns

// The weighings and controls of an order (dsPapd, dsPapdA).
namespace PapdColumns {
inline const QString papd_idnr = QStringLiteral("papd_idnr");
inline const QString papd_pak_idnr = QStringLiteral("papd_pak_idnr");
inline const QString papd_pap_idnr = QStringLiteral("papd_pap_idnr");
inline const QString papd_lzr_idnr = QStringLiteral("papd_lzr_idnr");
inline const QString papd_barcode = QStringLiteral("papd_barcode");
inline const QString papd_wiegetyp = QStringLiteral("papd_wiegetyp");
inline const QString papd_kontrolliert = QStringLiteral("papd_kontrolliert");
inline const QString papd_menge = QStringLiteral("papd_menge");
inline const QString pak_artnr = QStringLiteral("pak_artnr");
inline const QString pap_artnr = QStringLiteral("pap_artnr");
inline const QString artbez_kopf = QStringLiteral("artbez_kopf");
inline const QString arteinh_kopf = QStringLiteral("arteinh_kopf");
inline const QString artbez_pos = QStringLiteral("artbez_pos");
inline const QString arteinh_pos = QStringLiteral("arteinh_pos");
inline const QString ch_wieget1 = QStringLiteral("ch_wieget1");
inline const QString ch_wieget2 = QStringLiteral("ch_wieget2");
inline const QString menge_wiegung = QStringLiteral("menge_wiegung");
inline const QString papd_lbs_idnr = QStringLiteral("papd_lbs_idnr");
}  // namespace PapdColumns

// The stock of an article by batch (dsLbs, dsLbsDetail).
namespace LbsColumns {
inline const QString lbsidnr = QStringLiteral("lbsidnr");
inline const QString lbs_lzr_idnr = QStringLiteral("lbs_lzr_idnr");
inline const QString lbe_lp_idnr = QStringLiteral("lbe_lp_idnr");
inline const QString lp_lo_idnr = QStringLiteral("lp_lo_idnr");
inline const QString lp_kz = QStringLiteral("lp_kz");
inline const QString lew_artnr = QStringLiteral("lew_artnr");
inline const QString lew_datum = QStringLiteral("lew_datum");
inline const QString menge_lbs_fv = QStringLiteral("menge_lbs_fv");
inline const QString menge_kom = QStringLiteral("menge_kom");
}  // namespace LbsColumns

// The fixed storage place of an article (dsFixerLagerplatz).
namespace LagerplatzColumns {
inline const QString lp_idnr = QStringLiteral("lp_idnr");
}  // namespace LagerplatzColumns

// The stock of storage places (dsLagerbestaende).
namespace LagerbestandColumns {
inline const QString artnr = QStringLiteral("artnr");
inline const QString art_bez1 = QStringLiteral("art_bez1");
inline const QString art_bez2 = QStringLiteral("art_bez2");
inline const QString lo_kz = QStringLiteral("lo_kz");
inline const QString lp_kz = QStringLiteral("lp_kz");
inline const QString loidnr = QStringLiteral("loidnr");
inline const QString lpidnr = QStringLiteral("lpidnr");
inline const QString lbs_lzr_idnr = QStringLiteral("lbs_lzr_idnr");
inline const QString lbsidnr = QStringLiteral("lbsidnr");
inline const QString lew_datum = QStringLiteral("lew_datum");
inline const QString menge_lbs_fv = QStringLiteral("menge_lbs_fv");
}  // namespace LagerbestandColumns

// The user list.
namespace UserColumns {
inline const QString mu_idnr = QStringLiteral("mu_idnr");
}  // namespace UserColumns
