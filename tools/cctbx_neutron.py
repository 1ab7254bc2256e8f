"""cctbx's structures with the neutron scattering of the suite's programs."""
from cctbx import xray
from cctbx.eltbx import neutron


def kv2k_neutron_lengths(xs):
    """xs with the bound coherent lengths of Neutron News 1992 in kv2k's
    unit (1e-12 cm, 10 fm) as its scattering; the structure is changed in
    place and returned."""
    reg = xs.scattering_type_registry(table="neutron")
    for element in reg.type_index_pairs_as_dict():
        b = neutron.neutron_news_1992_table(element).bound_coh_scatt_length().real / 10.0
        reg.assign(element, xray.eltbx.xray_scattering.gaussian(b))
    return xs
