<!-- suppress-indentation: nothing is indented within the elements it names
     (by expanded name, an unprefixed name in the default namespace). -->
<xsl:stylesheet version="3.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:m="urn:example:m"
  exclude-result-prefixes="m">
  <xsl:output indent="yes" suppress-indentation="para m:note" omit-xml-declaration="yes"/>
  <xsl:template match="/">
    <doc>
      <para>Some <b><i>nested</i></b> words <x/></para>
      <para/>
      <note xmlns="urn:example:m"><line><w>a</w></line></note>
      <n:note xmlns:n="urn:example:m"><line><w>b</w></line></n:note>
      <note><line><w>c</w></line></note>
      <section><para><span><em>d</em></span></para></section>
    </doc>
  </xsl:template>
</xsl:stylesheet>
