<?xml version="1.0" encoding="ISO-8859-1"?>
<xsl:stylesheet xmlns:xsl="http://www.w3.org/1999/XSL/Transform" version="2.0"
xmlns:xs="http://www.w3.org/2001/XMLSchema" exclude-result-prefixes="xs">

<!-- PURPOSE:  Test round(), floor(), ceiling() applied to a double -->

<xsl:param name="x" select="12345678901234.12345e0"/>
<xsl:param name="y" select="17.5e0"/>
<xsl:param name="z" select="-17.5e0"/>

<xsl:template match="doc">
<r>
<out test="x">
<a val="{round($x)}" check="{round($x) instance of xs:double}"/>;
<a val="{floor($x)}" check="{floor($x) instance of xs:double}"/>;
<a val="{ceiling($x)}" check="{ceiling($x) instance of xs:double}"/>;
</out>
<out test="y">
<a val="{round($y)}" check="{round($y) instance of xs:double}"/>;
<a val="{floor($y)}" check="{floor($y) instance of xs:double}"/>;
<a val="{ceiling($y)}" check="{ceiling($y) instance of xs:double}"/>;
</out>
<out test="z">
<a val="{round($z)}" check="{round($z) instance of xs:double}"/>;
<a val="{floor($z)}" check="{floor($z) instance of xs:double}"/>;
<a val="{ceiling($z)}" check="{ceiling($z) instance of xs:double}"/>;
</out>
</r>
</xsl:template>
</xsl:stylesheet>