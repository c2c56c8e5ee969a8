#!/usr/bin/python3
"""The layout check catches declarations that would call the wrong slot."""
import unittest

from com_layout import declarations, problems_in

# The first slots of the controller as a correct declaration lays them out.
GOOD = """base ICoreWebView2Controller IUnknown
method ICoreWebView2Controller 3 get_IsVisible
method ICoreWebView2Controller 4 put_IsVisible
method ICoreWebView2Controller 5 get_Bounds
method ICoreWebView2Controller 6 put_Bounds
method ICoreWebView2_8 81 add_IsMutedChanged
method ICoreWebView2_8 84 put_IsMuted
iid ICoreWebView2_8 E9632730-6E1E-43AB-B7B8-7B2C9E62E094
"""


class LayoutCheck(unittest.TestCase):
    def test_a_correct_layout_passes(self):
        self.assertEqual(problems_in(GOOD), [])

    def test_faults_are_named(self):
        cases = [
            ("two methods swapped",
             GOOD.replace("5 get_Bounds", "5 put_Bounds").replace("6 put_Bounds", "6 get_Bounds"),
             ["ICoreWebView2Controller::put_Bounds is in slot 5, the IDL's is 6",
              "ICoreWebView2Controller::get_Bounds is in slot 6, the IDL's is 5"]),
            ("a slot missing before the method",
             GOOD.replace("method ICoreWebView2_8 84 put_IsMuted", "method ICoreWebView2_8 83 put_IsMuted"),
             ["ICoreWebView2_8::put_IsMuted is in slot 83, the IDL's is 84"]),
            ("a wrong interface id",
             GOOD.replace("E9632730", "E9632731"),
             ["ICoreWebView2_8 has id E9632731-6E1E-43AB-B7B8-7B2C9E62E094, "
              "the IDL says E9632730-6E1E-43AB-B7B8-7B2C9E62E094"]),
            ("a wrong base",
             GOOD.replace("base ICoreWebView2Controller IUnknown", "base ICoreWebView2Controller ICoreWebView2"),
             ["ICoreWebView2Controller extends ICoreWebView2, the IDL says IUnknown"]),
            ("a method the IDL does not have",
             GOOD + "method ICoreWebView2Controller 7 get_Zoom\n",
             ["ICoreWebView2Controller::get_Zoom is not a method of the IDL's ICoreWebView2Controller"]),
            ("an interface the table does not know",
             GOOD + "method ICoreWebView2Settings2 21 get_UserAgent\n",
             ["ICoreWebView2Settings2 is not in the interface table"]),
        ]
        for name, listing, problems in cases:
            with self.subTest(name):
                self.assertEqual(problems_in(listing), problems)

    def test_the_header_parser_reads_bases_methods_and_ids(self):
        header = """
struct ICoreWebView2_8 : ICoreWebView2_7 {
    static constexpr GUID iid{
        0xe9632730, 0x6e1e, 0x43ab, {0xb7, 0xb8, 0x7b, 0x2c, 0x9e, 0x62, 0xe0, 0x94}};
    virtual HRESULT STDMETHODCALLTYPE add_IsMutedChanged(void*, void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsMuted(
        BOOL muted) = 0;
};
struct ICoreWebView2NavigationStartingEventArgs : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
    virtual HRESULT STDMETHODCALLTYPE
    get_IsUserInitiated(BOOL* by_user) = 0;
};
"""
        self.assertEqual(declarations(header), [
            ("ICoreWebView2_8", "ICoreWebView2_7", ["add_IsMutedChanged", "put_IsMuted"], True),
            ("ICoreWebView2NavigationStartingEventArgs", "IUnknown",
             ["get_Uri", "get_IsUserInitiated"], False),
        ])

    def test_a_method_the_parser_cannot_read_is_an_error_not_a_gap(self):
        header = """
struct ICoreWebView2Environment : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(void*, void*) = 0;
    virtual HRESULT __stdcall CreateWebResourceResponse(void*, void*, void*, void*, void*) = 0;
};
"""
        with self.assertRaisesRegex(ValueError, "ICoreWebView2Environment declares a method"):
            declarations(header)


if __name__ == "__main__":
    unittest.main()
